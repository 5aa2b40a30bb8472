/*
 * Feeds small message lists to ReadMessageList and checks the records it hands on. Each case pairs
 * the text of a list with the headings and records expected from it, the records built by filling
 * a cleared MessageRec. Both sides go through Describe and are compared as strings, so a mismatch
 * prints every field at once. The fixture writes the list to a scratch folder, opens it and
 * collects what the callback receives; the cases cover tags, numbers, dates, message bodies and
 * lists that end inside a block.
 */
#include "common/message_list_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

#include "tests/common/console_capture.h"

namespace {

// Every field that carries meaning, and any text past TextLineCount.
std::string Describe(const MessageRec& r) {
  std::ostringstream s;
  s << "MsgNbr=" << r.MsgNbr << " ToName='" << r.ToName.Get() << "' FromName='" << r.FromName.Get()
    << "' Subject='" << r.Subject.Get() << "' Thread=" << r.Thread << " Child=" << r.Child
    << " ConferLvl=" << r.ConferLvl << " Private=" << int{r.Private}
    << " Deleted=" << int{r.Deleted} << " Received='" << r.Received.Get() << "' Date=" << r.DateYear
    << "," << r.DateMonth << "," << r.DateDay << "," << r.DateHour << "," << r.DateMin << ","
    << r.DateSec << " Stored=" << r.StoredYear << r.StoredMonth << r.StoredDay << r.StoredHour
    << r.StoredMin << r.StoredSec << " RecStatus=" << r.RecStatus
    << " TextLineCount=" << r.TextLineCount;
  // Lines below the count are printed in full. Beyond it a line is mentioned only if its length is
  // not 0, so text left over from an earlier block makes the strings differ.
  for (int i = 0; i < MessageTextLines; ++i) {
    if (i < r.TextLineCount)
      s << "\n  text " << i + 1 << " '" << r.TextLines[i].Get() << "'";
    else if (r.TextLines[i].length != 0)
      s << "\n  stray text " << i + 1;
  }
  return s.str();
}

// What is kept of one callback: the heading passed along with the record, and the record as text,
// which stays valid whatever later happens to the record itself.
struct Stored {
  std::string heading;
  std::string record;  // Describe()
};

using Fill = std::function<void(MessageRec&)>;

// Starts from a cleared record, so a field that `fill` does not touch is expected to hold its
// cleared value. A case thereby also checks that nothing else was set.
Stored Expect(const std::string& heading, const Fill& fill) {
  MessageRec rec;
  ClearMessageRec(rec);
  fill(rec);
  return {heading, Describe(rec)};
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Replaces lines from the first on and sets the count to match. It takes at most MessageTextLines
// entries, as there is no check against the size of the array.
void SetText(MessageRec& r, const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) r.TextLines[i].Set(lines[i]);
  r.TextLineCount = static_cast<int16_t>(lines.size());
}

struct Case {
  const char* name;
  std::string list;
  std::vector<Stored> expected;
};

class MessageListReaderTest : public ConsoleCaptureTest {
 protected:
  // Returns one entry per block, in list order. The checks in here are EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  std::vector<Stored> Read(const std::string& list) {
    WriteFile("MESSAGES.LST", list);
    platform::TextFile in;
    EXPECT_EQ(in.OpenRead(Path("MESSAGES.LST")), platform::kDosOk);
    std::vector<Stored> stored;
    ReadMessageList(in, [&](MessageRec& rec, const std::string& heading, int32_t block) {
      // Compared before the push, so the first block must arrive with number 1 while `stored` is
      // still empty.
      EXPECT_EQ(block, static_cast<int32_t>(stored.size()) + 1);
      stored.push_back({heading, Describe(rec)});
    });
    EXPECT_TRUE(in.IsOpen());
    return stored;
  }

  // A wrong number of blocks ends the whole check, since the loop below indexes both vectors by
  // the size of `got`; the cases after it are then not run. A wrong heading or record is reported
  // and the loop goes on.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      std::vector<Stored> got = Read(c.list);
      ASSERT_EQ(got.size(), c.expected.size()) << c.name;
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].heading, c.expected[i].heading) << c.name << ", block " << i + 1;
        EXPECT_EQ(got[i].record, c.expected[i].record) << c.name << ", block " << i + 1;
      }
    }
  }
};

// 24 letters, a blank and five more letters, 30 in all. A cut to 25 characters therefore ends in a
// blank, which shows whether a field is stripped after the cut.
const std::string k30 = "ABCDEFGHIJKLMNOPQRSTUVWX YZABC";  // 25th character a blank

// Among these cases, a flag counts as set only if its whole value, without outer blanks, is Y in
// either case: [y] and [ Y ] give 1, [YES] gives 0, and a later [] takes back an earlier Y.
TEST_F(MessageListReaderTest, BlocksAndTagLines) {
  Check({
      {"no block start", Lines({"MESSAGES", "   SUBJECT   [STRAY]", "END-MESSAGE", ""}), {}},
      {"every tag in its label form",
       Lines({
           "BEGIN-MESSAGE-1",
           "   MSGNBR                [42        ]",
           "   TO-NAME               [ANNA                     ]",
           "   FROM-NAME             [BERT                     ]",
           "   SUBJECT               [HELLO                    ]",
           "   PRIVATE               [Y]",
           "   RECEIVED              [YES                 ]",
           "   THREAD                [40        ]",
           "   CHILD                 [43        ]",
           "   CONFERLVL             [-3        ]",
           "   DELETED               [Y]",
           "   DATEYEAR              [1993      ]",
           "   DATEMONTH             [5         ]",
           "   DATEDAY               [7         ]",
           "   DATEHOUR              [13        ]",
           "   DATEMIN               [45        ]",
           "   DATESEC               [9         ]",
           "END-MESSAGE",
       }),
       {Expect("BEGIN-MESSAGE-1",
               [](MessageRec& r) {
                 r.MsgNbr = 42;
                 r.ToName.Set("ANNA");
                 r.FromName.Set("BERT");
                 r.Subject.Set("HELLO");
                 r.Private = 1;
                 r.Received.Set("YES");
                 r.Thread = 40;
                 r.Child = 43;
                 r.ConferLvl = -3;
                 r.Deleted = 1;
                 r.DateYear = 1993;
                 r.DateMonth = 5;
                 r.DateDay = 7;
                 r.DateHour = 13;
                 r.DateMin = 45;
                 r.DateSec = 9;
               })}},
      {"lower-case block start, tags in any case, blanks everywhere",
       Lines({"headings between blocks are passed over", "  begin-message 7", "subject[x]",
              "   sUbJeCt   [   hello world   ]   ", "\tSUBJECT [TAB]", "To-Name[ john smith ]",
              "  end-message  ", "trailing text"}),
       {Expect("BEGIN-MESSAGE 7",
               [](MessageRec& r) {
                 // The last SUBJECT line wins over the earlier [x], with its outer blanks removed
                 // and its letters raised. The line that begins with a tab does not count as a
                 // SUBJECT line, or the value would be TAB.
                 r.Subject.Set("HELLO WORLD");
                 r.ToName.Set("JOHN SMITH");
               })}},
      {"lines without a usable tag",
       Lines({"BEGIN-MESSAGE", "MSGNBR 5", "SUBJECT [KEPT] AND ] MORE", "SUBJECTS [NO]", "[NOTAG]",
              "NAME [NO]", "END-MESSAGE"}),
       {Expect("BEGIN-MESSAGE", [](MessageRec& r) { r.Subject.Set("KEPT"); })}},
      {"a missing closing bracket gives the empty value",
       Lines({"BEGIN-MESSAGE", "TO-NAME [JOHN]", "TO-NAME [MARY", "END-MESSAGE"}),
       {Expect("BEGIN-MESSAGE", [](MessageRec&) {})}},
      {"a value past column 80 loses its closing bracket",
       Lines({"BEGIN-MESSAGE", "SUBJECT [OLD]", "SUBJECT" + std::string(70, ' ') + "[NEW]",
              "END-MESSAGE"}),
       {Expect("BEGIN-MESSAGE", [](MessageRec&) {})}},
      {"a value of blanks only is kept, also in ToName",
       Lines({"BEGIN-MESSAGE", "TO-NAME [     ]", "SUBJECT [  ]", "FROM-NAME []", "END-MESSAGE"}),
       {Expect("BEGIN-MESSAGE",
               [](MessageRec& r) {
                 // Outer blanks are stripped from a value only if something else is in it: five
                 // blanks stay five blanks, not the empty text.
                 r.ToName.Set("     ");
                 r.Subject.Set("  ");
               })}},
      {"texts are cut to their fields; only ToName is stripped after the cut",
       Lines({"BEGIN-MESSAGE", "TO-NAME [" + k30 + "]", "FROM-NAME [" + k30 + "]",
              "SUBJECT [" + k30 + "]", "RECEIVED [123456789012345678901234]", "END-MESSAGE"}),
       {Expect("BEGIN-MESSAGE",
               [](MessageRec& r) {
                 // ToName loses the blank in column 25 and keeps 24 characters, while FromName and
                 // Subject keep all 25. Received is cut from 24 characters to 20.
                 r.ToName.Set(k30.substr(0, 24));
                 r.FromName.Set(k30.substr(0, 25));
                 r.Subject.Set(k30.substr(0, 25));
                 r.Received.Set("12345678901234567890");
               })}},
      {"flags are true for Y only",
       Lines({"BEGIN-MESSAGE", "PRIVATE [y]", "DELETED [YES]", "END-MESSAGE", "BEGIN-MESSAGE",
              "PRIVATE [N]", "DELETED [ Y ]", "END-MESSAGE", "BEGIN-MESSAGE", "PRIVATE [Y]",
              "PRIVATE []", "END-MESSAGE"}),
       {Expect("BEGIN-MESSAGE", [](MessageRec& r) { r.Private = 1; }),
        Expect("BEGIN-MESSAGE", [](MessageRec& r) { r.Deleted = 1; }),
        Expect("BEGIN-MESSAGE", [](MessageRec&) {})}},
  });
}

// Wraps the tag lines in a block with the bare heading BEGIN-MESSAGE, the one Plain expects.
// Results can be joined with + to make a list of several blocks.
std::string Block(const std::vector<std::string>& tagLines) {
  std::vector<std::string> lines = {"BEGIN-MESSAGE"};
  lines.insert(lines.end(), tagLines.begin(), tagLines.end());
  lines.push_back("END-MESSAGE");
  return Lines(lines);
}

Stored Plain(const Fill& fill) {
  return Expect("BEGIN-MESSAGE", fill);
}

// MSGNBR differs from the other numbers in that a value of 0 or less, or one that is no number,
// leaves the earlier one standing: 12 followed by 0 and x stays 12. The others are overwritten, so
// CONFERLVL 7 followed by 32768 ends as 0. A leading $ marks hexadecimal, which makes $10 the
// number 16.
TEST_F(MessageListReaderTest, Numbers) {
  Check({
      {"MSGNBR only above 0, and a later 0 keeps the number",
       Block({"MSGNBR [0]"}) + Block({"MSGNBR [-5]"}) + Block({"MSGNBR [abc]"}) +
           Block({"MSGNBR [12]", "MSGNBR [0]", "MSGNBR [x]"}) +
           Block({"MSGNBR [12]", "MSGNBR [7]"}) + Block({"MSGNBR [$10]"}) + Block({}),
       {Plain([](MessageRec&) {}), Plain([](MessageRec&) {}), Plain([](MessageRec&) {}),
        Plain([](MessageRec& r) { r.MsgNbr = 12; }), Plain([](MessageRec& r) { r.MsgNbr = 7; }),
        Plain([](MessageRec& r) { r.MsgNbr = 16; }), Plain([](MessageRec&) {})}},
      {"THREAD and CHILD at and beyond the 32-bit limits",
       Block({"THREAD [2147483647]", "CHILD [-999999999]"}) +
           Block({"THREAD [2147483648]", "CHILD [-2147483648]"}) +
           Block({"THREAD [0000000012]", "CHILD [00000000012]"}) +
           Block({"THREAD [+5]", "CHILD [1 2]"}),
       {Plain([](MessageRec& r) {
          // The largest 32-bit number is accepted, and one more reads as 0. The values -2147483648
          // and 00000000012 would fit in 32 bits but are eleven characters long, and both leave
          // Child at 0; the same 12 written with ten digits is read.
          r.Thread = 2147483647;
          r.Child = -999999999;
        }),
        Plain([](MessageRec&) {}), Plain([](MessageRec& r) { r.Thread = 12; }),
        Plain([](MessageRec& r) { r.Thread = 5; })}},
      {"CONFERLVL outside 16 bits reads as 0",
       Block({"CONFERLVL [32767]"}) + Block({"CONFERLVL [-32768]"}) +
           Block({"CONFERLVL [7]", "CONFERLVL [32768]"}) + Block({"CONFERLVL [-32769]"}) +
           Block({"CONFERLVL [000012]"}),
       {Plain([](MessageRec& r) { r.ConferLvl = 32767; }),
        Plain([](MessageRec& r) { r.ConferLvl = -32768; }), Plain([](MessageRec&) {}),
        Plain([](MessageRec&) {}), Plain([](MessageRec& r) { r.ConferLvl = 12; })}},
      {"date numbers outside 0 to 65535 read as 0",
       Block({"DATEYEAR [65535]", "DATEMONTH [$0C]", "DATEDAY [07]", "DATEHOUR [65536]",
              "DATEMIN [-1]", "DATESEC [x]"}),
       {Plain([](MessageRec& r) {
         // $0C is 12 and 07 is 7. The hour 65536, the minute -1 and the second x are missing here
         // because all three must read as 0.
         r.DateYear = 65535;
         r.DateMonth = 12;
         r.DateDay = 7;
       })}},
  });
}

TEST_F(MessageListReaderTest, DateStrByCharacterPosition) {
  Check({
      {"the two forms, and the later line winning field by field",
       Block({"DATESTR [05-07-1993 13:45:09]"}) + Block({"DATESTR [05/07/1993]"}) +
           Block({"DATESEC [30]", "DATESTR [12-31-1993 23:59:59]", "DATEDAY [1]"}) +
           Block({"DATESTR [5-7-93]"}) + Block({"DATESTR [xx-07-1993 -1:45]"}),
       {Plain([](MessageRec& r) {
          // Positions count from 1: month at 1, day at 4, year at 7 with four digits, hour at 12,
          // minute at 15, second at 18.
          r.DateYear = 1993;
          r.DateMonth = 5;
          r.DateDay = 7;
          r.DateHour = 13;
          r.DateMin = 45;
          r.DateSec = 9;
        }),
        Plain([](MessageRec& r) {
          // The separators are not looked at, so slashes do as well as dashes. The text ends after
          // the year, which leaves the time at 0.
          r.DateYear = 1993;
          r.DateMonth = 5;
          r.DateDay = 7;
        }),
        Plain([](MessageRec& r) {
          // DATESTR replaces the second 30 with 59, and the DATEDAY after it replaces the day 31
          // with 1; the other parts stay as DATESTR set them.
          r.DateYear = 1993;
          r.DateMonth = 12;
          r.DateDay = 1;
          r.DateHour = 23;
          r.DateMin = 59;
          r.DateSec = 59;
        }),
        // "5-" and "-9" are no numbers, and the year would begin past the end.
        Plain([](MessageRec&) {}), Plain([](MessageRec& r) {
          // Each part is read by itself: xx and -1 leave month and hour at 0, while the day, year
          // and minute around them still count.
          r.DateYear = 1993;
          r.DateDay = 7;
          r.DateMin = 45;
        })}},
  });
}

TEST_F(MessageListReaderTest, Body) {
  // 100 characters: six for the margin, 80 that fit a text line, and 14 that must be cut off.
  const std::string hundred = "123456" + std::string(80, 'x') + "0123456789abcd";
  std::vector<std::string> thirty = {"BEGIN-MESSAGE", "BEGIN-TEXT"};
  for (int i = 1; i <= 30; ++i) thirty.push_back("      line " + std::to_string(i));
  thirty[2 + 27] = "END-MESSAGE";  // body line 28: still text, only dropped
  thirty.insert(thirty.end(), {"END-TEXT", "SUBJECT [AFTER]", "END-MESSAGE"});
  std::vector<std::string> first25;
  for (int i = 1; i <= 25; ++i) first25.push_back("line " + std::to_string(i));

  Check({
      {"margins, case and blanks as they stand",
       Lines({"BEGIN-MESSAGE", "  begin-text  ", "      Hello", "ab", "", "123456", hundred,
              "      subject [not a tag]  ", "END-MESSAGE", "   END-TEXT   ", "SUBJECT [x]",
              "END-MESSAGE"}),
       {Plain([&](MessageRec& r) {
         // Six characters go from the front of each body line, whatever they are, so "ab", the
         // empty line and "123456" all become empty lines that still count. END-MESSAGE inside a
         // body is text as well and leaves SSAGE. Only the END-TEXT line, here with blanks around
         // it, returns to the tags, so SUBJECT is read again.
         SetText(r, {"Hello", "", "", "", std::string(80, 'x'), "subject [not a tag]  ", "SSAGE"});
         r.Subject.Set("X");
       })}},
      {"END-TEXT is case-sensitive",
       Lines({"BEGIN-MESSAGE", "BEGIN-TEXT", "End-Text", "      END-TEXT-2", "END-TEXT",
              "END-MESSAGE"}),
       {Plain([](MessageRec& r) {
         // End-Text in mixed case is a body line and loses its first six characters, leaving "xt".
         // END-TEXT-2 does not end the body either, as the line must be END-TEXT alone.
         SetText(r, {"xt", "END-TEXT-2"});
       })}},
      {"BEGIN-TEXT only as the whole line",
       Lines({"BEGIN-MESSAGE", "BEGIN-TEXT [X]", "      one", "BEGIN-TEXT-1", "      two",
              "END-MESSAGE"}),
       {Plain([](MessageRec&) {})}},
      {"bodies are appended, and the count starts again with each block",
       Lines({"BEGIN-MESSAGE", "BEGIN-TEXT", "      one", "      two", "END-TEXT", "BEGIN-TEXT",
              "      three", "END-TEXT", "END-MESSAGE", "BEGIN-MESSAGE", "BEGIN-TEXT", "      four",
              "END-TEXT", "END-MESSAGE"}),
       {Plain([](MessageRec& r) {
          SetText(r, {"one", "two", "three"});
        }),
        Plain([](MessageRec& r) { SetText(r, {"four"}); })}},
      {"a body of 30 lines keeps its first 25 and the block goes on",
       Lines(thirty),
       {Plain([&](MessageRec& r) {
         SetText(r, first25);
         r.Subject.Set("AFTER");
       })}},
  });
}

// A block that is open when the list ends is handed on with what was read so far, whether the end
// comes among the tags, within a body or right after the heading.
TEST_F(MessageListReaderTest, EndOfFileInsideABlock) {
  Check({
      {"the last tag line counts",
       "BEGIN-MESSAGE\r\nMSGNBR [3]\r\nSUBJECT [LAST]\r\n",
       {Plain([](MessageRec& r) {
         r.MsgNbr = 3;
         r.Subject.Set("LAST");
       })}},
      {"also without a line end", "BEGIN-MESSAGE\r\nSUBJECT [LAST]", {Plain([](MessageRec& r) {
         r.Subject.Set("LAST");
       })}},
      {"the last body line counts",
       "BEGIN-MESSAGE\r\nBEGIN-TEXT\r\n      one\r\n      two\r\n",
       {Plain([](MessageRec& r) {
         SetText(r, {"one", "two"});
       })}},
      {"a block start as the last line",
       "BEGIN-MESSAGE-9\r\n",
       {Expect("BEGIN-MESSAGE-9", [](MessageRec&) {})}},
      {"Ctrl-Z ends the file",
       "BEGIN-MESSAGE\r\nSUBJECT [IN]\r\n\x1A\r\nSUBJECT [OUT]\r\n",
       {Plain([](MessageRec& r) { r.Subject.Set("IN"); })}},
      {"a block without END-MESSAGE swallows the next block start",
       Lines({"BEGIN-MESSAGE-1", "SUBJECT [A]", "BEGIN-MESSAGE-2", "FROM-NAME [B]", "END-MESSAGE"}),
       {Expect("BEGIN-MESSAGE-1",
               [](MessageRec& r) {
                 // Inside a block BEGIN-MESSAGE-2 is only a line without a usable tag. The heading
                 // stays that of the first block, and FROM-NAME goes into the same record.
                 r.Subject.Set("A");
                 r.FromName.Set("B");
               })}},
  });
}

// The screen and the list's close belong to the program that reads it.
TEST_F(MessageListReaderTest, WritesNothingOnTheConsole) {
  Read(Block({"SUBJECT [A]"}));
  EXPECT_EQ(ConsoleOutput(), "");
}

// The callback dirties the record after describing it, and the second block must still arrive as
// if from a cleared one.
TEST_F(MessageListReaderTest, StoreMayChangeTheRecordWithoutEffectOnTheNext) {
  WriteFile("MESSAGES.LST", Block({"MSGNBR [1]"}) + Block({"SUBJECT [B]"}));
  platform::TextFile in;
  ASSERT_EQ(in.OpenRead(Path("MESSAGES.LST")), platform::kDosOk);
  std::vector<std::string> seen;
  ReadMessageList(in, [&](MessageRec& rec, const std::string&, int32_t) {
    seen.push_back(Describe(rec));
    rec.ToName.Set("CHANGED BY THE STORE");
    // The count is not raised, so if this line survived into the next block, Describe would report
    // it there as stray text 4.
    rec.TextLines[3].Set("STRAY");
  });
  ASSERT_EQ(seen.size(), 2u);
  // The second block has no MSGNBR, so the 1 of the first must be gone as well.
  EXPECT_EQ(seen[1], Plain([](MessageRec& r) { r.Subject.Set("B"); }).record);
}

}  // namespace
