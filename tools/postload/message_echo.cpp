/*
 * Draws one message at a fixed place on the screen, as tagged lines between the heading and
 * END-MESSAGE.
 */
#include "tools/postload/message_echo.h"

#include "common/tag_line.h"
#include "platform/console.h"
#include "text/text_ops.h"

namespace {

constexpr int kEchoColumn = 1;
constexpr int kEchoRow = 6;
constexpr size_t kNameWidth = 25;

}  // namespace

void EchoMessage(const MessageRec& rec, const std::string& heading) {
  const platform::HeldOutput oneUpdate;
  platform::GotoXY(kEchoColumn, kEchoRow);
  platform::WriteLn(heading);
  EchoTagLine("MSGNBR", EchoNumber(rec.MsgNbr));
  // Filling up to 25 columns covers what a longer name of the previous echo left in the same row.
  EchoTagLine("TO-NAME", PadRight(rec.ToName.Get(), kNameWidth));
  EchoTagLine("FROM-NAME", PadRight(rec.FromName.Get(), kNameWidth));
  EchoTagLine("SUBJECT", PadRight(rec.Subject.Get(), kNameWidth));
  EchoDateLines(rec);
  platform::WriteLn("END-MESSAGE");
}
