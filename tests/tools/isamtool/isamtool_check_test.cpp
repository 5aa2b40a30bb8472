// isamtool check and stat on caller databases of known shapes made by the
// engine, and check on copies damaged in one place each.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/isamtool/caller_base.h"
#include "tests/tools/isamtool/isamtool_run.h"

namespace isamtool_test {
namespace {

namespace fs = std::filesystem;

// Runs check and stat on engine-made caller databases and compares exit codes and texts. Shape
// rows drive SoundBase, where a fresh database must be reported sound and stat must return the
// counts that went in. Damage rows drive DamagedBase: one base is built for the suite, and each
// test copies it, damages the copy through apply, writes the result back and expects exit code 1
// with the matching problem line. IsamtoolCheckNotes covers leftovers that check tolerates and
// unfinished states in which an export ends with 1.
struct Shape {
  const char* name;
  int callers;
  int erased;              // records erased with their keys, from record 2 on
  int depth;               // of key 1
  int pages;               // of key 1; -1: not pinned
  bool freePages = false;  // key 1 has pages on its free chain
};

void PrintTo(const Shape& s, std::ostream* os) {
  *os << s.name;
}

class SoundBase : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override { StartEngine(); }
  halbtest::ScratchFolder dir;
};

TEST_P(SoundBase, ChecksCleanAndShowsItsShape) {
  const Shape& s = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), s.callers));
  // Steps of 3 never name a record twice: 5 erasures take records 2, 5, 8, 11 and 14, and 300 of
  // 1000 end at 2 + 3 * 299 = 899, still inside the base.
  for (int i = 0; i < s.erased; ++i)
    ASSERT_NO_FATAL_FAILURE(EraseCaller(dir.Path(), 2 + 3 * i, true));
  const int live = s.callers - s.erased;

  halbtest::RunResult check = RunIsamtool(dir.Path(), {"check", "USRSFIL"});
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  EXPECT_EQ(check.out,
            "USRSFIL: sound, " + std::to_string(live) + " live records of callers, 6 keys\n");
  EXPECT_EQ(check.err, "");  // no progress where standard error is no terminal

  halbtest::RunResult stat = RunIsamtool(dir.Path(), {"stat", "usrsfil", "--json"});
  ASSERT_EQ(stat.exitCode, 0) << stat.err;
  nlohmann::json j = nlohmann::json::parse(stat.out);
  EXPECT_EQ(j["record_length"], 312);
  EXPECT_EQ(j["allocated"], s.callers);
  EXPECT_EQ(j["live"], live);
  EXPECT_EQ(j["free"], s.erased);
  EXPECT_EQ(j["in_use"], false);
  ASSERT_EQ(j["keys"].size(), 6u);
  const bool duplicates[] = {false, true, true, true, true, true};
  const int lengths[] = {25, 20, 18, 10, 10, 10};
  for (int k = 0; k < 6; ++k) {
    const nlohmann::json& key = j["keys"][k];
    EXPECT_EQ(key["key"], k + 1);
    EXPECT_EQ(key["length"], lengths[k]);
    EXPECT_EQ(key["duplicates"], duplicates[k]);
    EXPECT_EQ(key["entries"], live);
  }
  EXPECT_EQ(j["keys"][0]["depth"], s.depth);
  if (s.pages >= 0) {
    EXPECT_EQ(j["keys"][0]["pages"], s.pages);
  }
  if (s.freePages) {
    EXPECT_GT(j["keys"][0]["free_pages"], 0);
  } else {
    EXPECT_EQ(j["keys"][0]["free_pages"], 0);
  }
}

// A key 1 page takes up to 62 items, so 62 callers still fit in one page. Two levels hold at most
// 62 + 63 * 62 = 3968 entries, which is why 6000 callers need a third.
INSTANTIATE_TEST_SUITE_P(Shapes, SoundBase,
                         ::testing::Values(Shape{"Empty", 0, 0, 0, 0},
                                           Shape{"OneRecord", 1, 0, 1, 1},
                                           Shape{"OnePage", 62, 0, 1, 1},
                                           Shape{"TwoLevels", 200, 0, 2, -1},
                                           Shape{"TwoLevelsErased", 200, 5, 2, -1},
                                           Shape{"ShrunkTree", 1000, 300, 2, -1, true},
                                           Shape{"ThreeLevels", 6000, 0, 3, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The three files of a damaged copy, as bytes.
struct Files {
  // An empty dia means that no DIA file is written, and an empty ix that the index file is
  // removed.
  std::string dat, ix, dia;
};

struct Damage {
  const char* name;
  // Edits the strings, or lets the engine change the files in the folder. In the second case the
  // changed file must be read back into Files, because the test afterwards writes dat and ix over
  // the folder's copies.
  std::function<void(Files&, const std::string& folder)> apply;
  const char* expected;  // a part of the problem line that names the fault
};

// Reads four bytes at a byte offset in key k's header, k counting from 1. The damages use 0 and 4
// for the free chain, 8 for the highest page number, 16 for the root page and 22 for the entry
// count.
int32_t KeyField(const Files& f, int k, int offset) {
  return GetInt32(f.ix, KeyHeaderAt(k) + offset);
}
int32_t RootOfKey1(const Files& f) {
  return KeyField(f, 1, 16);
}
// The leftmost child of key 1's root: a leaf in the tree of the base.
int32_t FirstLeaf(const Files& f) {
  // A page starts with a 2-byte item count and the 4-byte number of its leftmost child; the items
  // follow from byte 6. The child is a leaf because the 98 entries of the base make a tree of two
  // levels.
  return GetInt32(f.ix, PageAt(1, RootOfKey1(f)) + 2);
}
// 34 bytes an item: 62 of them after the 6 leading bytes fill the page, 6 + 62 * 34 = 2114.
constexpr int kKey1Item = 25 + 9;

// Whole items change places, so each key keeps the record number stored with it and the item count
// still holds; only the order is wrong.
void SwapFirstItems(Files& f, const std::string&) {
  size_t first = PageAt(1, FirstLeaf(f)) + 6;
  std::string a = f.ix.substr(first, kKey1Item);
  f.ix.replace(first, kKey1Item, f.ix.substr(first + kKey1Item, kKey1Item));
  f.ix.replace(first + kKey1Item, kKey1Item, a);
}

// Puts a page of no items between the root and the child of its first
// item: that child's leaves lie one level deeper than the others.
void LeafTooDeep(Files& f, const std::string&) {
  // Takes the number after the highest one and raises the header field to match, so that the new
  // page counts as one of the key's pages and the depth is the only fault.
  int32_t page = KeyField(f, 1, 8) + 1;
  PutInt32(f.ix, KeyHeaderAt(1) + 8, page);
  // Row 0 holds the headers, so page n needs n + 1 rows. The six keys share the rows, and the row
  // may be there already if another key has more pages.
  size_t needed = static_cast<size_t>(page + 1) * kCallerRowSize;
  if (f.ix.size() < needed) f.ix.resize(needed, '\0');
  size_t child = PageAt(1, RootOfKey1(f)) + 6 + 4;
  PutWord(f.ix, PageAt(1, page), 0);
  PutInt32(f.ix, PageAt(1, page) + 2, GetInt32(f.ix, child));
  PutInt32(f.ix, child, page);
}

// The data file header starts with the number of the first free record, and a free record starts
// with the number of the next. Records 10 and 20 are erased in the base, so the chain has two
// links to close into a loop.
void CycleInFreeChain(Files& f, const std::string&) {
  int32_t first = GetInt32(f.dat, 0);
  int32_t second = GetInt32(f.dat, first * kCallerRecordSize);
  PutInt32(f.dat, second * kCallerRecordSize, first);
}

void LeafAlsoFree(Files& f, const std::string&) {
  PutInt32(f.ix, KeyHeaderAt(1) + 0, FirstLeaf(f));
  PutInt32(f.ix, KeyHeaderAt(1) + 4, 1);
}

// The numbers in the expected texts depend on the base that SetUpTestSuite builds: 100 callers
// less records 10 and 20 leave 98 entries, and the records damaged by number, 5 and 7, must be
// live there. 31 is half of the 62 items a page can take.
const Damage kDamages[] = {
    {"WrongEntryCount",
     [](Files& f, const std::string&) {
       PutInt32(f.ix, KeyHeaderAt(1) + 22, KeyField(f, 1, 22) + 1);
     },
     "the tree holds 98 entries, the header counts 99"},
    {"KeysOutOfOrder", SwapFirstItems, "item 2 "},
    {"PageOfTwentyItems",
     [](Files& f, const std::string&) { PutWord(f.ix, PageAt(1, FirstLeaf(f)), 20); },
     ": 20 items, fewer than 31"},
    {"PageOfSeventyItems",
     [](Files& f, const std::string&) { PutWord(f.ix, PageAt(1, FirstLeaf(f)), 70); },
     ": 70 items, more than 62"},
    {"LeafOneLevelTooDeep", LeafTooDeep, "a leaf at depth 3, the first leaf is at depth 2"},
    {"ChildOutsideTheKey",
     [](Files& f, const std::string&) { PutInt32(f.ix, PageAt(1, RootOfKey1(f)) + 2, 99999); },
     "child 99999 outside the pages"},
    {"CycleInTheFreeChain", CycleInFreeChain, "(a cycle)"},
    {"PageFreeAndInTheTree", LeafAlsoFree, "is in the tree and free"},
    {"KeyMissingForALiveRecord",
     [](Files& f, const std::string& folder) {
       // The engine changes the index file on disk, while f.ix was read before that; without
       // reading it again the test would write the undamaged bytes back.
       EraseCallerKey(folder, 5, 3);
       f.ix = halbtest::ReadFile(folder + "/USRSFIL.IX");
     },
     "USRSFIL.IX key 3: lacks the key"},
    {"KeyOfAnErasedRecord",
     [](Files& f, const std::string& folder) {
       // Erases the record but keeps its keys, so only the data file needs reading again.
       EraseCaller(folder, 7, false);
       f.dat = halbtest::ReadFile(folder + "/USRSFIL.DAT");
     },
     "for record 7, which is not a live record"},
    {"TruncatedIndexFile",
     [](Files& f, const std::string&) { f.ix.resize(f.ix.size() - kCallerRowSize); },
     "lies past the end of the index file"},
    {"IndexFileCutInsideARow", [](Files& f, const std::string&) { f.ix.resize(f.ix.size() - 10); },
     "the file ends inside row"},
    {"DataFileCutInsideARecord",
     [](Files& f, const std::string&) { f.dat.resize(f.dat.size() - 100); },
     "USRSFIL.DAT: the file ends inside record 100"},
    {"HeaderNamesARecordPastTheEnd",
     [](Files& f, const std::string&) { PutInt32(f.dat, 8, GetInt32(f.dat, 8) + 1); },
     "the header names record 101, past the end of the file"},
    {"InUseMarkerSet", [](Files& f, const std::string&) { f.dat[20] = 1; }, "in-use marker is 1"},
    {"UnfinishedJournal", [](Files& f, const std::string&) { f.dia = std::string(40, '\7'); },
     "USRSFIL.DIA: holds an unfinished journal of 40 bytes"},
    {"SavedFileOfAnInterruptedRebuild",
     [](Files& f, const std::string& folder) {
       halbtest::WriteFile(folder + "/USRSFIL.SAV", f.dat);
     },
     "USRSFIL.SAV: a rebuild was interrupted"},
    {"PagesOverwritten",
     [](Files& f, const std::string&) {
       for (size_t i = kCallerRowSize; i < f.ix.size(); ++i) f.ix[i] = '\xFF';
     },
     "USRSFIL.IX key 1"},
    {"HeadersOverwritten",
     [](Files& f, const std::string&) {
       for (size_t i = 0; i < 26; ++i) f.ix[i] = '\x7F';
     },
     "fits no key length"},
};

class IsamtoolCheckNotes : public ::testing::Test {
 protected:
  void SetUp() override { StartEngine(); }
  halbtest::ScratchFolder dir;
};

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

// The base is shared by the suite and must stay unchanged: tests copy it into their own dir and
// damage only the copy.
class DamagedBase : public ::testing::TestWithParam<Damage> {
 protected:
  static void SetUpTestSuite() {
    StartEngine();
    base_ = new halbtest::ScratchFolder;
    MakeCallerBase(base_->Path(), 100);
    EraseCaller(base_->Path(), 10, true);
    EraseCaller(base_->Path(), 20, true);
  }
  static void TearDownTestSuite() {
    delete base_;
    base_ = nullptr;
  }
  static halbtest::ScratchFolder* base_;
  halbtest::ScratchFolder dir;
};
halbtest::ScratchFolder* DamagedBase::base_ = nullptr;

TEST_F(IsamtoolCheckNotes, RecordsPastTheAllocatedOnesAreNotedOnly) {
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 5));
  std::string dat = halbtest::ReadFile(dir / "USRSFIL.DAT");
  // One whole record and 7 bytes more: 319 bytes past the 6 * 312 = 1872 in use, record 0 being
  // the header. The surplus may thus end inside a record and still be only a note.
  halbtest::WriteFile(dir / "USRSFIL.DAT", dat + std::string(kCallerRecordSize + 7, 'x'));
  halbtest::RunResult run = RunIsamtool(dir.Path(), {"check"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out,
            "note: USRSFIL.DAT holds bytes past its 5 allocated records (left by an operation "
            "rolled back; not in use)\nUSRSFIL: sound, 5 live records of callers, 6 keys\n");
}

// None of these holds a journal: the engine replays each as empty. The
// table of four bytes is the one a shared open without a network type
// leaves.
TEST_F(IsamtoolCheckNotes, DiaFilesWithoutAJournalCheckSound) {
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 5));
  for (const std::string& dia :
       {std::string(), halbtest::Bytes("\x00"), halbtest::Bytes("\x00\xD0\x07\x00")}) {
    halbtest::WriteFile(dir / "USRSFIL.DIA", dia);
    halbtest::RunResult run = RunIsamtool(dir.Path(), {"check"});
    EXPECT_EQ(run.exitCode, 0) << dia.size() << " bytes\n" << run.out;
    EXPECT_EQ(run.out, "USRSFIL: sound, 5 live records of callers, 6 keys\n") << dia.size();
    halbtest::RunResult stat = RunIsamtool(dir.Path(), {"stat", "--json"});
    EXPECT_NE(stat.out.find("\"dia\":\"idle\""), std::string::npos) << stat.out;
  }
}

// What a rebuild, an unflushed change or an unfinished operation leaves:
// the records read may not be all of them, and the export says so.
TEST_F(IsamtoolCheckNotes, AnExportOfFilesNotAtRestEndsWithExitCodeOne) {
  ASSERT_NO_FATAL_FAILURE(MakeCallerBase(dir.Path(), 5));
  const std::string dat = halbtest::ReadFile(dir / "USRSFIL.DAT");
  std::string inUse = dat;
  inUse[20] = 1;  // the in-use marker of the data header
  struct State {
    const char* file;
    std::string bytes;
    const char* said;
  } states[] = {
      {"USRSFIL.SAV", dat, "USRSFIL.SAV is there"},
      {"USRSFIL.DAT", inUse, "USRSFIL.DAT is marked in use"},
      {"USRSFIL.DIA", halbtest::Bytes("\x00\x01\x00\x01\x00\x00\x00\x00"),
       "USRSFIL.DIA holds an unfinished journal"},
  };
  // Each state is undone at the end of its turn, so the next one is met alone and the final export
  // finds the folder at rest.
  for (const State& s : states) {
    halbtest::WriteFile(dir / s.file, s.bytes);
    for (const char* format : {"lst", "csv", "json"}) {
      halbtest::RunResult run = RunIsamtool(dir.Path(), {"export", "callers", "-f", format});
      EXPECT_EQ(run.exitCode, 1) << s.said << " " << format << run.err;
      EXPECT_NE(run.err.find(s.said), std::string::npos) << run.err;
    }
    if (std::string(s.file) == "USRSFIL.DAT")
      halbtest::WriteFile(dir / s.file, dat);
    else
      fs::remove(dir / s.file);
  }
  EXPECT_EQ(RunIsamtool(dir.Path(), {"export", "callers"}).exitCode, 0);
}

// Exit code 1 alone would not show which fault was found, so the expected part of the problem line
// is matched too, with the start and end of the summary line.
TEST_P(DamagedBase, IsReportedWithExitCodeOne) {
  for (const char* name : {"USRSFIL.DAT", "USRSFIL.IX"}) fs::copy_file(*base_ / name, dir / name);
  Files f{halbtest::ReadFile(dir / "USRSFIL.DAT"), halbtest::ReadFile(dir / "USRSFIL.IX"), ""};
  ASSERT_NO_FATAL_FAILURE(GetParam().apply(f, dir.Path()));
  halbtest::WriteFile(dir / "USRSFIL.DAT", f.dat);
  if (f.ix.empty())
    fs::remove(dir / "USRSFIL.IX");
  else
    halbtest::WriteFile(dir / "USRSFIL.IX", f.ix);
  if (!f.dia.empty()) halbtest::WriteFile(dir / "USRSFIL.DIA", f.dia);

  halbtest::RunResult run = RunIsamtool(dir.Path(), {"check"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find(GetParam().expected), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("USRSFIL: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" found\n"), std::string::npos) << run.out;
  // The check only reads.
  EXPECT_EQ(halbtest::ReadFile(dir / "USRSFIL.DAT"), f.dat);
  if (!f.ix.empty()) {
    EXPECT_EQ(halbtest::ReadFile(dir / "USRSFIL.IX"), f.ix);
  }
  EXPECT_EQ(fs::exists(dir / "USRSFIL.DIA"), !f.dia.empty());
  if (!f.dia.empty()) {
    EXPECT_EQ(halbtest::ReadFile(dir / "USRSFIL.DIA"), f.dia);
  }

  // stat still shows what it can read, and says where to look.
  halbtest::RunResult stat = RunIsamtool(dir.Path(), {"stat", "USRSFIL"});
  EXPECT_EQ(stat.exitCode, 0) << stat.err;
}

// The names become parts of test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(OneFaultEach, DamagedBase, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace isamtool_test
