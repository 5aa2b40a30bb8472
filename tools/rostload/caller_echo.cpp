/*
 * Paints one caller at a fixed place on the screen, with the texts filled to set widths so that
 * they cover the previous caller's.
 */
#include "tools/rostload/caller_echo.h"

#include <string>

#include "common/tag_line.h"
#include "platform/console.h"
#include "text/text_ops.h"

namespace {

constexpr int kEchoColumn = 1;
constexpr int kEchoRow = 6;
constexpr size_t kNameWidth = 25;
constexpr size_t kPasswordWidth = 12;
constexpr size_t kSecurityWidth = 5;

}  // namespace

void EchoCaller(const CallerRec& rec, int32_t blockNumber) {
  const platform::HeldOutput oneUpdate;
  platform::GotoXY(kEchoColumn, kEchoRow);
  platform::WriteLn("BEGIN-CALLER-" + NumToText(blockNumber, 0));
  EchoTagLine("NAME", PadRight(rec.Name.Get(), kNameWidth));
  // Built from the width alone; the record's password is not read.
  EchoTagLine("PASSWORD", std::string(kPasswordWidth, '*'));
  EchoTagLine("SECURITY", NumToText(rec.Security, kSecurityWidth));
  EchoTagLine("ANSI", rec.Ansi ? "Y" : "N");
  EchoDateLines(rec);
  // Without a line end, so the cursor stays behind the text.
  platform::Write("END-CALLER");
}
