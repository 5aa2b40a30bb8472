// Every error number of the engine has its entry, the same in `isamtool
// explain` and in the ERROR NUMBERS section of each man page that shows
// the numbers; a number the engine does not have is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/isamtool/isamtool_run.h"
#include "tools/importer/error_guide.h"

namespace isamtool_test {
namespace {

// The numbers of the engine's own list, read from its header so that a
// number added there without an entry fails here.
std::set<int> EngineNumbers() {
  std::string header = halbtest::ReadFile(HALB_SOURCE_DIR "/isam/dos/error_numbers.h");
  std::set<int> numbers;
  std::istringstream lines(header);
  std::string line;
  while (std::getline(lines, line)) {
    size_t name = line.find("kErr"), equals = line.find(" = ");
    if (name == std::string::npos || equals == std::string::npos) continue;
    numbers.insert(std::stoi(line.substr(equals + 3)));
  }
  return numbers;
}

std::string ManText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      out += "\\e";
    } else if (text[i] == '-' && (i == 0 || text[i - 1] == ' ')) {
      out += "\\-";
    } else {
      out += text[i];
    }
  }
  return out;
}

// The entries as the man pages hold them, after the section's opening.
std::string ManEntries() {
  std::string roff;
  for (const importer::ErrorEntry& e : importer::ErrorGuide()) {
    std::string number = e.number == importer::kIoErrorBase
                             ? std::to_string(importer::kIoErrorBase) + " to " +
                                   std::to_string(importer::kIoErrorLast)
                             : std::to_string(e.number);
    roff += ".TP\n.B " + number + "\n" + ManText(e.means) +
            "\n.br\nWhat to do: " + ManText(e.action) + "\n";
  }
  return roff;
}

// From the first entry of ERROR NUMBERS to the next section.
std::string ManSection(const std::string& page) {
  std::string text = halbtest::ReadFile(page);
  size_t start = text.find(".SH ERROR NUMBERS\n");
  if (start == std::string::npos) return "(no ERROR NUMBERS section)";
  size_t first = text.find(".TP\n", start);
  size_t end = text.find("\n.SH ", start + 1);
  if (first == std::string::npos || first > end) return "(no entries)";
  return text.substr(first, end + 1 - first);
}

TEST(IsamtoolExplain, EveryEngineNumberHasItsEntryAndNoOtherNumberIsListed) {
  std::set<int> engine = EngineNumbers();
  ASSERT_GT(engine.size(), 50u);
  std::set<int> listed;
  for (const importer::ErrorEntry& e : importer::ErrorGuide()) listed.insert(e.number);
  EXPECT_EQ(listed, engine);
  halbtest::ScratchFolder dir;
  for (const importer::ErrorEntry& e : importer::ErrorGuide()) {
    halbtest::RunResult run = RunIsamtool(dir.Path(), {"explain", std::to_string(e.number)});
    EXPECT_EQ(run.exitCode, 0) << e.number;
    EXPECT_EQ(run.out,
              std::to_string(e.number) + ": " + e.means + "\nWhat to do: " + e.action + "\n");
  }
  halbtest::RunResult report = RunIsamtool(dir.Path(), {"explain", "9505"});
  EXPECT_NE(report.out.find("\nDOS error 5: access denied\n"), std::string::npos) << report.out;
  EXPECT_TRUE(halbtest::FolderEntries(dir.Path()).empty());
}

TEST(IsamtoolExplain, ANumberTheEngineDoesNotHaveIsRefused) {
  halbtest::ScratchFolder dir;
  for (const char* word : {"1", "10141", "9499", "9600", "-10140", "10140x", "abc", "99999999"}) {
    halbtest::RunResult run = RunIsamtool(dir.Path(), {"explain", word});
    EXPECT_EQ(run.exitCode, 2) << word;
    EXPECT_EQ(run.out, "") << word;
    EXPECT_NE(run.err.find("is no error number of the engine"), std::string::npos)
        << word << run.err;
  }
}

TEST(IsamtoolExplain, TheManPagesHoldTheSameTable) {
  const std::string expected = ManEntries();
  for (const char* page : {"rostload.1", "postload.1", "isamtool.1"}) {
    std::string path = std::string(HALB_SOURCE_DIR "/docs/man/") + page;
    EXPECT_EQ(ManSection(path), expected)
        << page << ": the ERROR NUMBERS entries differ from tools/importer/error_guide.cpp";
  }
}

}  // namespace
}  // namespace isamtool_test
