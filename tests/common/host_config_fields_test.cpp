// The configuration reader's own text operations: TrimCrLf, NextField and
// CutToWidth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/host_config.h"

namespace {

// The order of the two steps decides the result. In " \r b \n " the outer blanks go first, CR and
// LF then shield the inner ones, and their deletion leaves " b ". A tab is not trimmed or deleted.
TEST(TrimCrLf, TrimsBlanksThenDeletesEveryCrAndLf) {
  const std::pair<std::string, std::string> cases[] = {
      {"  abc  ", "abc"},
      {"a\nb", "ab"},
      {"An\nna", "Anna"},
      {" a\r\n", "a"},
      {"\r\r\n\nx\n\r", "x"},
      // blanks that become outer only after a deletion stay
      {"a \n", "a "},
      {"\n a", " a"},
      {" \r b \n ", " b "},
      {"", ""},
      {"   ", ""},
      {"\r\n", ""},
      {"a\tb ", "a\tb"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(TrimCrLf(text), expected) << text;
}

// Both lists need the same length, because the loop below runs over fields and uses the same index
// for rests.
struct FieldsCase {
  std::string line;
  std::vector<std::string> fields;  // successive NextField results
  std::vector<std::string> rests;   // the line after each call
};

// The field returned is trimmed, but the rest keeps its blanks and loses its trailing semicolons:
// " A ; B ;" gives "A" and leaves " B ". Semicolons at the front of the rest stay, so "A;;B"
// leaves ";B" and the next call returns an empty field.
TEST(NextField, CutsFieldsOffTheLine) {
  const FieldsCase cases[] = {
      {"A;;B", {"A", "", "B", ""}, {";B", "B", "", ""}},
      {"Anna", {"Anna", ""}, {"", ""}},
      {"", {"", ""}, {"", ""}},
      {"  ", {""}, {""}},
      {";", {"", ""}, {"", ""}},
      {" A ; B ;", {"A", "B", ""}, {" B ", "", ""}},
      {"A;B;;;", {"A", "B", ""}, {"B", "", ""}},
      {"x\ny;z", {"xy", "z"}, {"z", ""}},
      {"N;P;Y;10;555-1234;extra",
       {"N", "P", "Y", "10", "555-1234", "extra"},
       {"P;Y;10;555-1234;extra", "Y;10;555-1234;extra", "10;555-1234;extra", "555-1234;extra",
        "extra", ""}},
  };
  for (const FieldsCase& c : cases) {
    std::string line = c.line;
    for (size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(NextField(line), c.fields[i]) << "\"" << c.line << "\" field " << i + 1;
      EXPECT_EQ(line, c.rests[i]) << "\"" << c.line << "\" after field " << i + 1;
    }
  }
}

// The width counts from the first character, blanks included, so " ab " cut to 3 keeps its leading
// blank. A shorter text is not padded.
TEST(CutToWidth, CutsWithoutTrimming) {
  EXPECT_EQ(CutToWidth("abc", 5), "abc");
  EXPECT_EQ(CutToWidth("abcde", 5), "abcde");
  EXPECT_EQ(CutToWidth("abcdef", 3), "abc");
  EXPECT_EQ(CutToWidth(" ab ", 3), " ab");
  EXPECT_EQ(CutToWidth("", 0), "");
  EXPECT_EQ(CutToWidth(std::string(30, 'N'), 25), std::string(25, 'N'));
}

}  // namespace
