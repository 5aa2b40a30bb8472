// ROSTDUMP: converts the predecessor's caller data file CORVUSRS.DAT,
// matched with the USER= entries of CORVENTA.CNF, into CALLERS.LST.
#include <cstdint>

#include "common/host_config.h"
#include "common/program_help.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "text/text_ops.h"
#include "tools/rostdump/legacy_caller_rec.h"
#include "tools/rostdump/legacy_caller_writer.h"
#include "tools/rostdump/legacy_data_file.h"

namespace {

const char kCallerFileName[] = "CORVUSRS.DAT";
const char kListName[] = "CALLERS.LST";
// The "Opening" line of the configuration reader falls on this row, below
// the banner and description.
constexpr int kConfigStatusRow = 8;
constexpr int kExitFailed = 1;
const ProgramHelp kHelp = {
    .program = "rostdump",
    .usage = "rostdump",
    .purpose =
        "Converts the callers of the predecessor's caller data file CORVUSRS.DAT\n"
        "that have a USER= entry in CORVENTA.CNF into the caller text list\n"
        "CALLERS.LST, for rostload to load.",
    .reads =
        "CORVENTA.CNF in the current folder: its USER= entries and TIMELIMIT=\n"
        "CORVUSRS.DAT in the current folder: the predecessor's callers",
    .writes =
        "CALLERS.LST, replacing an existing list; a new list is readable by its\n"
        "owner alone (it carries the passwords)\n"
        "CORVUSRS.DAT: its header record, written back at the end",
    .exitCodes =
        "0  the list was written; also after a fatal access error of CORVUSRS.DAT\n"
        "1  CORVENTA.CNF is missing, CORVUSRS.DAT cannot be opened, or\n"
        "   CALLERS.LST cannot be created",
};

LegacyDataFile CallerFile;

// Runs after a fatal access error, so that the legacy file is closed.
void CloseCallerFile() {
  CloseFile(CallerFile);
}

void ShowBanner() {
  platform::ClrScr();
  platform::WriteLn("ROSTDUMP.EXE by Quendel");
  platform::WriteLn();
  platform::WriteLn("This program converts the CORVUSRS.DAT caller database used up to");
  platform::WriteLn("and including CORVENTA Release 06/01/91h to the  CALLERS.LST text");
  platform::WriteLn("file compatible  with the  USRSFIL.DAT  caller  database  used in");
  platform::WriteLn("HALBERON releases.");
  platform::WriteLn();
}

[[noreturn]] void Abort(const char* message) {
  platform::WriteLn();
  platform::WriteLn(message);
  platform::WriteLn();
  platform::Halt(kExitFailed);
}

void OpenCallerFile() {
  OpenFile(CallerFile, kCallerFileName, LegacyCallerRecSize);
  if (!AccessOk) Abort("Error Opening CORVUSRS.DAT");
}

void CreateList(platform::TextFile& list) {
  if (list.CreatePrivate(kListName) == 0) return;
  platform::WriteLn();
  platform::WriteLn("Error Creating CALLERS.LST");
  platform::WriteLn();
  CloseFile(CallerFile);
  platform::Halt(kExitFailed);
}

// Record numbers are counted in 32 bits, so a file of more than 32767 data
// records is converted whole.
void ConvertCallers(platform::TextFile& list) {
  const int32_t dataRecords = FileRecCount(CallerFile) - 1;
  platform::WriteLn();
  platform::WriteLn();
  platform::WriteLn("Converting " + NumToText(dataRecords, 0) + " Records");
  platform::WriteLn();
  LegacyCallerRec rec;
  for (int32_t number = 1; number <= dataRecords; ++number) {
    GetRec(CallerFile, number, &rec);
    if (rec.RecStatus == 0) WriteLegacyCaller(list, rec, number);
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  AnswerHelpOrVersion(kHelp);
  LegacyAccessStart();
  platform::CtrlBreakOff();
  AccessExitHook = CloseCallerFile;
  ShowBanner();
  ReadHostConfig(kConfigStatusRow);
  OpenCallerFile();
  platform::TextFile list;
  CreateList(list);
  ConvertCallers(list);
  list.Close();
  CloseFile(CallerFile);
  platform::Halt(0);
}
