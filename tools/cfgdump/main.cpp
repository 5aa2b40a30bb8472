// CFGDUMP: writes the USER= entries of CORVENTA.CNF to CALLERS.LST.
#include "common/caller_list_writer.h"
#include "common/host_config.h"
#include "common/program_help.h"
#include "common/tag_line.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "text/text_ops.h"

namespace {

const char kListFile[] = "CALLERS.LST";
// The exit codes listed here repeat what main returns, and the file names repeat kListFile and the
// input's name, so a change to either has to be made in both places.
const ProgramHelp kHelp = {
    .program = "cfgdump",
    .usage = "cfgdump",
    .purpose =
        "Writes one caller block per USER= entry of the predecessor's CORVENTA.CNF\n"
        "to the caller text list CALLERS.LST, for rostload to load.",
    .reads = "CORVENTA.CNF in the current folder: its USER= entries and TIMELIMIT=",
    .writes =
        "CALLERS.LST in the current folder, replacing an existing list; a new\n"
        "list is readable by its owner alone (it carries the passwords)",
    .exitCodes =
        "0  the list was written\n"
        "1  CORVENTA.CNF is missing or unreadable, or CALLERS.LST cannot be created",
};
// ShowBanner writes eight lines from the top of the cleared screen, so row 9 is the first one
// below it. A longer banner needs this row and kEchoRow moved down with it.
constexpr int kStatusRow = 9;
constexpr int kEchoRow = 12;

void ShowBanner() {
  platform::WriteLn("CFGDUMP.EXE by Quendel");
  platform::WriteLn();
  platform::WriteLn("This program  converts  the  USER=  entries  in  your  CORVENTA.CNF");
  platform::WriteLn("to the CALLERS.LST text file compatible with the USRSFIL.DAT caller");
  platform::WriteLn("database used in HALBERON releases.  The new database contains much");
  platform::WriteLn("more  information  about the  caller than the  .CNF file,  and some");
  platform::WriteLn("information will be incomplete.");
  platform::WriteLn();
}

// The entry on rows 12 to 19, over the previous one; the password stays hidden.
void EchoEntry(int i, const CnfUser& user) {
  // Padded to five columns, like the 25 of the name and the phone number, so that a short value
  // wipes out a longer one from the previous entry. PadRight never cuts, so a name over 25
  // characters is echoed whole.
  const std::string security = NumToText(user.Security, 5);
  platform::GotoXY(1, kEchoRow);
  platform::WriteLn("BEGIN-CALLER-" + NumToText(i, 0));
  EchoTagLine("NAME", PadRight(user.Name.Get(), 25));
  // Twelve asterisks whatever the password is, so not even its length shows.
  EchoTagLine("PASSWORD", std::string(12, '*'));
  EchoTagLine("SECURITY", security);
  EchoTagLine("DATAPHONE", PadRight(user.DataPhone.Get(), 25));
  EchoTagLine("SECURITY", security);
  EchoTagLine("ANSI", user.Ansi ? "Y" : "N");
  platform::Write("END-CALLER");
}

// The entry's block: the flags "N", the counts and dates "0", and the
// tags it has no value for blank.
CallerValues EntryValues(const CnfUser& user, int16_t timeLimit) {
  CallerValues values;
  PutCallerValue(values, "NAME", user.Name.Get());
  for (const char* flag :
       {"SHOWADDRESS", "SHOWHOMEPHONE", "SHOWWORKPHONE", "SHOWDATAPHONE", "EXPERT"}) {
    PutCallerValue(values, flag, "N");
  }
  PutCallerValue(values, "DATAPHONE", user.DataPhone.Get());
  // Unlike the echo, the block carries the password itself, which is why main creates the list
  // with CreatePrivate.
  PutCallerValue(values, "PASSWORD", user.Password.Get());
  PutCallerValue(values, "SECURITY", NumToText(user.Security, 5));
  // The time limit belongs to the whole configuration, not to the entry, so every caller gets the
  // same figure. It is padded like SECURITY: 60 becomes "60" and three blanks.
  PutCallerValue(values, "ALLOWEDMINS", NumToText(timeLimit, 5));
  for (const char* count :
       {"USEDMINS", "UPLOADS", "DOWNLOADS", "LOGONS", "BADLOGONS", "LASTMSGREAD", "USERFLAG",
        "PROTOCOL", "DATEYEAR", "DATEMONTH", "DATEDAY", "DATEHOUR", "DATEMIN", "DATESEC", "KEY"}) {
    PutCallerValue(values, count, "0");
  }
  PutCallerValue(values, "ANSI", user.Ansi ? "Y" : "N");
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  // Answered before the screen is cleared and before either file is touched.
  AnswerHelpOrVersion(kHelp);
  platform::ClrScr();
  platform::CtrlBreakOff();
  ShowBanner();
  // Read before CreatePrivate replaces the list: if the program ends here because CORVENTA.CNF
  // cannot be read, an existing CALLERS.LST is still whole.
  ReadHostConfig(kStatusRow);
  platform::TextFile list;
  if (list.CreatePrivate(kListFile) != 0) {
    platform::WriteLn();
    platform::WriteLn("Error Creating CALLERS.LST");
    platform::WriteLn();
    return 1;
  }
  platform::WriteLn();
  platform::WriteLn();
  // Entries are used from index 1, and the same number goes into the block's BEGIN-CALLER line on
  // the screen. With a UserCount of 0 the loop is skipped, leaving a list without blocks and exit
  // code 0.
  for (int i = 1; i <= Config.UserCount; ++i) {
    EchoEntry(i, Config.Users[i]);
    WriteCallerBlock(list, i, EntryValues(Config.Users[i], Config.TimeLimit));
  }
  list.Close();
  return 0;
}
