// POSTLOAD: loads the message text list MESSAGES.LST into the host's
// message database MAILFIL, then rebuilds the database completely.
#include "common/message_list_reader.h"
#include "common/program_help.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "tools/importer/import_steps.h"
#include "tools/postload/message_base.h"
#include "tools/postload/store_message.h"

namespace {

const char kListName[] = "MESSAGES.LST";
const ProgramHelp kHelp = {
    .program = "postload",
    .usage = "postload",
    .purpose =
        "Loads the message text list MESSAGES.LST into the message database\n"
        "MAILFIL and rebuilds the database.",
    .reads = "MESSAGES.LST in the current folder",
    .writes =
        "MAILFIL.DAT, MAILFIL.IX: the message database, created when missing\n"
        "MAILFIL.DIA: the lock and journal file, when HALB_NETTYPE shares it\n"
        "MAILFIL.SAV: the saved data file while the database is rebuilt\n"
        "MAILFIL.MSG: the messages removed because their number or date repeats",
    .exitCodes =
        "0  loaded and rebuilt; also when the operator declines to retry a\n"
        "   busy database\n"
        "1  the engine start, a create, open or close failed, MESSAGES.LST is\n"
        "   missing or cannot be read, or the rebuild failed",
};

// Yellow in the colour text modes, bright white in all others.
constexpr int kMode40Colour = 1;
constexpr uint8_t kYellow = 0x0E;
constexpr uint8_t kBrightWhite = 0x0F;

void StartConsole() {
  platform::CtrlBreakOff();
  const int mode = platform::ScreenMode();
  const bool colour = mode == platform::kModeColour || mode == kMode40Colour;
  platform::SetTextAttr(colour ? kYellow : kBrightWhite);
  platform::ClrScr();
}

// Two empty lines end the echo; a read error of the list is shown below them.
void ImportList() {
  platform::TextFile list;
  importer::OpenImportList(list, kListName);
  ReadMessageList(list, StoreMessage);
  platform::WriteLn();
  platform::WriteLn();
  list.Close();
  importer::CheckListRead(list, kListName);
}

}  // namespace

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  AnswerHelpOrVersion(kHelp);
  StartConsole();                                            // 1
  importer::ShowBanner("POSTLOAD.EXE");                      // 2
  importer::StartEngine();                                   // 3
  importer::OpenImportBase(Messages, MessageBase);           // 4 to 6
  if (!LockMessageBase()) importer::EndAfterDeclinedLock();  // 7
  ImportList();                                              // 8
  importer::CloseImportBase(Messages);                       // 9
  RebuildMessageBase();                                      // 10
  importer::EndImportRun();                                  // 11
}
