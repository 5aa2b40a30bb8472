// ROSTLOAD: loads the caller text list CALLERS.LST into the host's caller
// database USRSFIL, then rebuilds the database completely.
#include "common/caller_list_reader.h"
#include "common/program_help.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "tools/importer/import_steps.h"
#include "tools/rostload/caller_base.h"
#include "tools/rostload/store_caller.h"

namespace {

const char kListName[] = "CALLERS.LST";
const ProgramHelp kHelp = {
    .program = "rostload",
    .usage = "rostload [ARGUMENT]",
    .purpose =
        "Loads the caller text list CALLERS.LST into the caller database USRSFIL\n"
        "and rebuilds the database. With any argument but the ones below it\n"
        "writes to standard output instead of the terminal, so that\n"
        "`rostload - >rostload.log` keeps a log of the run.",
    .reads = "CALLERS.LST in the current folder",
    .writes =
        "USRSFIL.DAT, USRSFIL.IX: the caller database, created when missing\n"
        "USRSFIL.DIA: the lock and journal file, when HALB_NETTYPE shares it\n"
        "USRSFIL.SAV: the saved data file while the database is rebuilt\n"
        "USRSFIL.MSG: the callers removed because their name repeats",
    .exitCodes =
        "0  loaded and rebuilt; also when the operator declines to retry a\n"
        "   busy database\n"
        "1  the engine start, a create, open or close failed, CALLERS.LST is\n"
        "   missing or cannot be read, or the rebuild failed",
};

// With any argument the output goes to the standard handles, so that it can
// be redirected into a log.
void StartConsole() {
  platform::CtrlBreakOff();
  if (platform::ArgumentCount() > 0) platform::UseStandardHandles();
  platform::ClrScr();
}

// A read error of the list is shown right below the echo, before the two
// empty lines that end it.
void ImportList() {
  platform::TextFile list;
  importer::OpenImportList(list, kListName);
  ReadCallerList(list, StoreCaller);
  importer::CheckListRead(list, kListName);
  platform::WriteLn();
  platform::WriteLn();
  list.Close();
}

}  // namespace

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  AnswerHelpOrVersion(kHelp);
  StartConsole();                                           // 1
  importer::ShowBanner("ROSTLOAD.EXE");                     // 2
  importer::StartEngine();                                  // 3
  importer::OpenImportBase(Callers, CallerBase);            // 4 to 6
  if (!LockCallerBase()) importer::EndAfterDeclinedLock();  // 7
  ImportList();                                             // 8
  importer::CloseImportBase(Callers);                       // 9
  RebuildCallerBase();                                      // 10
  importer::EndImportRun();                                 // 11
}
