#include "tools/postload/message_echo.h"

#include "common/tag_line.h"
#include "platform/console.h"
#include "text/text_ops.h"

namespace {

constexpr int kEchoColumn = 1;
constexpr int kEchoRow = 6;
constexpr size_t kNameWidth = 25;
constexpr size_t kNumberWidth = 10;

void NumberLine(const char* tag, int64_t n) {
  EchoTagLine(tag, NumToText(n, kNumberWidth));
}

}  // namespace

void EchoMessage(const MessageRec& rec, const std::string& heading) {
  const platform::HeldOutput oneUpdate;
  platform::GotoXY(kEchoColumn, kEchoRow);
  platform::WriteLn(heading);
  NumberLine("MSGNBR", rec.MsgNbr);
  EchoTagLine("TO-NAME", PadRight(rec.ToName.Get(), kNameWidth));
  EchoTagLine("FROM-NAME", PadRight(rec.FromName.Get(), kNameWidth));
  EchoTagLine("SUBJECT", PadRight(rec.Subject.Get(), kNameWidth));
  NumberLine("DATEYEAR", rec.DateYear);
  NumberLine("DATEMONTH", rec.DateMonth);
  NumberLine("DATEDAY", rec.DateDay);
  NumberLine("DATEHOUR", rec.DateHour);
  NumberLine("DATEMIN", rec.DateMin);
  NumberLine("DATESEC", rec.DateSec);
  platform::WriteLn("END-MESSAGE");
}
