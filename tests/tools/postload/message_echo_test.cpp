/*
 * Checks the screen picture of one echoed message by reading rows, cursor and colours back from
 * the captured console. Each test builds its record from the same sample, echoes it and compares
 * whole rows, so the block's fixed place, the field widths and leftovers of an earlier echo are
 * all covered. Rows and columns count from 1, and the block starts at row 6.
 */
#include "tools/postload/message_echo.h"

#include <gtest/gtest.h>

#include "tests/common/console_capture.h"
#include "text/text_ops.h"

namespace {

class MessageEchoTest : public ConsoleCaptureTest {
 protected:
  // The record is cleared before its fields are set, so those not named here hold their cleared
  // values and not whatever was in memory.
  static MessageRec Sample() {
    MessageRec rec;
    ClearMessageRec(rec);
    rec.MsgNbr = 42;
    rec.ToName.Set("ANNA");
    rec.FromName.Set("BERT");
    rec.Subject.Set("HELLO");
    rec.DateYear = 1993;
    rec.DateMonth = 5;
    rec.DateDay = 7;
    rec.DateHour = 13;
    rec.DateMin = 45;
    rec.DateSec = 9;
    return rec;
  }

  // Pads each expected text to the full screen width, so stray characters to the right of it fail
  // the comparison; an empty text demands a blank row.
  static void ExpectRows(int first, const std::vector<std::string>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
      int row = first + static_cast<int>(i);
      EXPECT_EQ(platform::ScreenRow(row), PadRight(rows[i], platform::kScreenColumns))
          << "row " << row;
    }
  }
};

TEST_F(MessageEchoTest, TwelveLinesFromRowSix) {
  // Puts the cursor away from the block, to show that the echo goes to row 6 by itself.
  platform::GotoXY(30, 20);
  EchoMessage(Sample(), "BEGIN-MESSAGE-1");
  ExpectRows(5, {""});
  ExpectRows(6, {
                    "BEGIN-MESSAGE-1",
                    "   MSGNBR                [42        ]",
                    "   TO-NAME               [ANNA                     ]",
                    "   FROM-NAME             [BERT                     ]",
                    "   SUBJECT               [HELLO                    ]",
                    "   DATEYEAR              [1993      ]",
                    "   DATEMONTH             [5         ]",
                    "   DATEDAY               [7         ]",
                    "   DATEHOUR              [13        ]",
                    "   DATEMIN               [45        ]",
                    "   DATESEC               [9         ]",
                    "END-MESSAGE",
                    "",
                });
  // Twelve lines from row 6 fill rows 6 to 17, which leaves the cursor at the start of row 18.
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 18);
}

TEST_F(MessageEchoTest, EachEchoOverwritesTheOneBefore) {
  EchoMessage(Sample(), "BEGIN-MESSAGE-1");
  MessageRec full = Sample();
  // The largest 32-bit number fills all ten places and the 25 letters fill the name field, while
  // the empty sender must blank out the BERT of the first echo.
  full.MsgNbr = 2147483647;
  full.ToName.Set("ABCDEFGHIJKLMNOPQRSTUVWXY");
  full.FromName.Set("");
  full.DateYear = 65535;
  EchoMessage(full, "BEGIN-MESSAGE-2");
  ExpectRows(6, {
                    "BEGIN-MESSAGE-2",
                    "   MSGNBR                [2147483647]",
                    "   TO-NAME               [ABCDEFGHIJKLMNOPQRSTUVWXY]",
                    "   FROM-NAME             [                         ]",
                    "   SUBJECT               [HELLO                    ]",
                    "   DATEYEAR              [65535     ]",
                });
  // The end line is still on row 17, so the second echo did not continue below the first.
  ExpectRows(17, {"END-MESSAGE", ""});
}

TEST_F(MessageEchoTest, WritesInTheCurrentColour) {
  platform::SetTextAttr(0x0E);
  EchoMessage(Sample(), "BEGIN-MESSAGE-1");
  EXPECT_EQ(platform::ScreenAttr(1, 6), 0x0E);
  // Row 12 is the DATEMONTH line, and column 4 its first letter after three blanks, so the colour
  // is checked beyond the heading.
  EXPECT_EQ(platform::ScreenAttr(4, 12), 0x0E);
}

}  // namespace
