// POSTLOAD: loads the message text list MESSAGES.LST into the host's
// message database MAILFIL, then rebuilds the database completely.
#include "common/message_list_reader.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "tools/importer/import_steps.h"
#include "tools/postload/message_base.h"
#include "tools/postload/store_message.h"

namespace {

const char kListName[] = "MESSAGES.LST";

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
