/*
 * Takes a legacy caller from its record to the screen echo and the block in the list.
 * WriteLegacyCaller drives this: PrepareLegacyCaller has to succeed first, and its values then
 * feed both outputs. The password itself goes only into the block.
 */
#include "tools/rostdump/legacy_caller_writer.h"

#include "common/caller_list_writer.h"
#include "common/tag_line.h"
#include "platform/console.h"
#include "text/text_ops.h"

namespace {

constexpr size_t kNameWidth = 25;
constexpr size_t kCountWidth = 5;
constexpr int kEchoRow = 12;
const char kHiddenPassword[] = "************";

}  // namespace

CallerValues LegacyCallerBlock(const LegacyCallerRec& rec, const LegacyCallerValues& v,
                               int16_t timeLimit) {
  // Tags left out here are the ones written as blanks at their width.
  CallerValues values;
  PutCallerValue(values, "NAME", PadRight(rec.CallerName.Get(), kNameWidth));
  // The legacy record holds no such settings, so every converted caller starts with N.
  for (const char* flag :
       {"SHOWADDRESS", "SHOWHOMEPHONE", "SHOWWORKPHONE", "SHOWDATAPHONE", "ANSI", "EXPERT"}) {
    PutCallerValue(values, flag, "N");
  }
  PutCallerValue(values, "DATAPHONE", v.DataPhone);
  PutCallerValue(values, "PASSWORD", v.Password);
  PutCallerValue(values, "SECURITY", v.Security);
  PutCallerValue(values, "ALLOWEDMINS", NumToText(timeLimit, kCountWidth));
  // The legacy record has no counters either; these are written as a bare 0, without filling to a
  // width.
  for (const char* count : {"USEDMINS", "UPLOADS", "DOWNLOADS", "LOGONS", "BADLOGONS", "PROTOCOL",
                            "LASTMSGREAD", "USERFLAG", "KEY"}) {
    PutCallerValue(values, count, "0");
  }
  PutCallerValue(values, "DATEYEAR", v.Year);
  PutCallerValue(values, "DATEMONTH", v.Month);
  PutCallerValue(values, "DATEDAY", v.Day);
  PutCallerValue(values, "DATEHOUR", v.Hour);
  PutCallerValue(values, "DATEMIN", v.Min);
  PutCallerValue(values, "DATESEC", v.Sec);
  return values;
}

void EchoLegacyCaller(const LegacyCallerRec& rec, int32_t number, const LegacyCallerValues& v) {
  platform::GotoXY(1, kEchoRow);
  platform::WriteLn("BEGIN-CALLER-" + NumToText(number, 0));
  EchoTagLine("NAME", PadRight(rec.CallerName.Get(), kNameWidth));
  // The mask has the same length for every caller, so it does not show how long the password is.
  EchoTagLine("PASSWORD", kHiddenPassword);
  EchoTagLine("SECURITY", v.Security);
  EchoDateLines(DateTexts{v.Year, v.Month, v.Day, v.Hour, v.Min, v.Sec});
  platform::WriteLn("END-CALLER");
}

void WriteLegacyCaller(platform::TextFile& out, const LegacyCallerRec& rec, int32_t number) {
  LegacyCallerValues values;
  // A skipped caller is neither echoed nor written, and its number is not reused: if record 2 is
  // skipped, blocks 1 and 3 follow each other.
  if (!PrepareLegacyCaller(rec, Config, values)) return;
  EchoLegacyCaller(rec, number, values);
  // The time limit is the host's general one, not a value of the matching entry.
  WriteCallerBlock(out, number, LegacyCallerBlock(rec, values, Config.TimeLimit));
}
