// The journal's records byte for byte, the free-chain repair of an
// operation that takes two free pages, the DIA files a journaled open
// meets, and journals that do not fit the files they lie beside.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "isam/dos/error_numbers.h"
#include "platform/fault_injection.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/fileblock_image.h"

namespace {

constexpr int32_t kMinimalPool = IsamMinimalPool;
constexpr int32_t kRecLen = 24;
constexpr uint8_t kKeyLength = 5;
constexpr size_t kItem = kKeyLength + 9;
constexpr int32_t kPageSize = 62 * kKeyLength + 564;

std::string Key(int i) {
  char text[8];
  std::snprintf(text, sizeof text, "K%03d", i);
  return text;
}

uint16_t WordAt(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

class JournalTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    BTInitIsam(0, kMinimalPool, 8);
    std::vector<IsamKeyDef> defs = KeyDefs({kKeyLength});
    BTCreateFileBlock("JRN", kRecLen, 1, defs.data());
    ASSERT_TRUE(IsamSucceeded);
  }
  void TearDown() override {
    if (fb_ != nullptr) BTCloseFileBlock(fb_);
    BTReleaseIsam();
    ScratchDir::TearDown();
  }
  void Open(bool journaled) {
    BTOpenFileBlock(fb_, "JRN", false, false, journaled, false);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  void Close() {
    BTCloseFileBlock(fb_);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  void InsertKeys(int from, int to) {
    for (int i = from; i <= to; ++i) BTInsertKey(fb_, 1, i, Key(i));
  }
  // Runs `change` on the journaled fileblock in a child ended at its
  // w-th file write; false when the change finished first.
  bool EndedAt(int w, const std::function<void(FileBlock)>& change) {
    pid_t pid = fork();
    if (pid == 0) {
      BTReleaseIsam();
      BTInitIsam(0, kMinimalPool, 8);
      FileBlock fb = nullptr;
      BTOpenFileBlock(fb, "JRN", false, false, true, false);
      platform::ArmFault("w" + std::to_string(w) + ":exit");
      change(fb);
      _exit(IsamErrorNum == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == platform::kFaultExitCode;
  }
  // Records 1..n with their keys, written without the journal.
  void Fill(int n) {
    Open(false);
    uint8_t rec[kRecLen] = {};
    for (int i = 1; i <= n; ++i) {
      int32_t number = 0;
      BTInsertRecord(fb_, number, rec);
      BTInsertKey(fb_, 1, number, Key(i));
    }
    Close();
  }
  struct Files {
    std::vector<uint8_t> dat, ix;
  };
  static Files Save() { return {ReadBytes("JRN.DAT"), ReadBytes("JRN.IX")}; }
  static void Restore(const Files& f) {
    WriteBytes("JRN.DAT", f.dat);
    WriteBytes("JRN.IX", f.ix);
  }
  // The journal that `change` leaves on the files `from` when the process
  // ends at its w-th write.
  std::vector<uint8_t> JournalOf(const Files& from, int w,
                                 const std::function<void(FileBlock)>& change) {
    Restore(from);
    std::remove("JRN.DIA");
    EXPECT_TRUE(EndedAt(w, change));
    std::vector<uint8_t> dia = ReadBytes("JRN.DIA");
    EXPECT_GT(dia.size(), 1u);
    return dia;
  }
  // A journaled open beside `dia` fails with 10180 and changes nothing.
  void ExpectRefused(const std::vector<uint8_t>& dia, const std::string& what) {
    Files files = Save();
    WriteBytes("JRN.DIA", dia);
    BTOpenFileBlock(fb_, "JRN", false, false, true, false);
    EXPECT_EQ(IsamErrorNum, isam::kErrRollbackFailed) << what;
    if (fb_ != nullptr) Close();
    EXPECT_EQ(ReadBytes("JRN.DAT"), files.dat) << what;
    EXPECT_EQ(ReadBytes("JRN.IX"), files.ix) << what;
    EXPECT_EQ(ReadBytes("JRN.DIA"), dia) << what;
  }
  FileBlock fb_ = nullptr;
};

TEST_F(JournalTest, StoppedAfterAHeaderAndTwoPageRecords) {
  Open(false);
  InsertKeys(1, 63);  // root page 3 holds K032; leaves 1 and 2
  BTInsertKey(fb_, 1, 100, "K0011");
  BTInsertKey(fb_, 1, 101, "K0012");  // the left leaf holds 33
  Close();
  std::vector<uint8_t> ix = ReadBytes("JRN.IX");
  ASSERT_FALSE(Exists("JRN.DIA"));
  // Erasing the root's item takes its predecessor from the left leaf:
  // header, leaf and root journaled, both pages written, then the end.
  ASSERT_TRUE(EndedAt(6, [](FileBlock fb) { BTEraseKey(fb, 1, 32, Key(32)); }));
  std::vector<uint8_t> dia = ReadBytes("JRN.DIA");
  const size_t leafRecord = 14 + 33 * kItem, rootRecord = 14 + 1 * kItem;
  ASSERT_EQ(dia.size(), 1 + 34 + leafRecord + rootRecord);
  // The header record: 1000, key 1, the header before, no link to repair.
  EXPECT_EQ(WordAt(dia, 1), 1000);
  EXPECT_EQ(WordAt(dia, 3), 1);
  EXPECT_EQ(std::vector<uint8_t>(dia.begin() + 5, dia.begin() + 31),
            std::vector<uint8_t>(ix.begin(), ix.begin() + 26));
  EXPECT_EQ(Int32At(dia, 31), -2);
  // Page records: count, key, upper half of the leftmost child, the items
  // as on disk, the page number and the leftmost child.
  struct PageRecord {
    size_t at;
    uint16_t count;
    int32_t page, leftmost;
  } pages[] = {{35, 33, 1, 0}, {35 + leafRecord, 1, 3, 1}};
  for (const PageRecord& p : pages) {
    EXPECT_EQ(WordAt(dia, p.at), p.count);
    EXPECT_EQ(WordAt(dia, p.at + 2), 1);
    EXPECT_EQ(WordAt(dia, p.at + 4), 0);
    size_t onDisk = static_cast<size_t>(p.page) * kPageSize + 6;
    EXPECT_EQ(
        std::vector<uint8_t>(dia.begin() + p.at + 6, dia.begin() + p.at + 6 + p.count * kItem),
        std::vector<uint8_t>(ix.begin() + onDisk, ix.begin() + onDisk + p.count * kItem));
    EXPECT_EQ(Int32At(dia, p.at + 6 + p.count * kItem), p.page);
    EXPECT_EQ(Int32At(dia, p.at + 10 + p.count * kItem), p.leftmost);
  }
  EXPECT_NE(ReadBytes("JRN.IX"), ix);  // both pages were changed on disk
  Open(true);
  EXPECT_EQ(ReadBytes("JRN.DIA").size(), 1u);
  EXPECT_EQ(ReadBytes("JRN.IX"), ix);
  int32_t r = 0;
  BTLocateKey(fb_, 1, r, Key(32));
  EXPECT_EQ(r, 32);
}

// The tree grows from one full leaf while two pages wait on the free
// chain: the split and the new root take both.
TEST_F(JournalTest, RollbackRepairsEveryPageTakenOffTheFreeChain) {
  Open(false);
  InsertKeys(1, 63);
  BTEraseKey(fb_, 1, 63, Key(63));  // merge: the right leaf and the root are freed
  Close();
  std::vector<std::string> problems;
  FileBlockImage before = ReadFileBlockImage("JRN", problems);
  ASSERT_TRUE(problems.empty());
  ASSERT_EQ(before.keys[0].freeChain.size(), 2u);
  ASSERT_EQ(before.keys[0].pages.size(), 1u);
  int w = 1;
  for (; EndedAt(w, [](FileBlock fb) { BTInsertKey(fb, 1, 63, Key(63)); }); ++w) {
    Open(true);
    Close();
    FileBlockImage after = ReadFileBlockImage("JRN", problems);
    for (const std::string& p : problems) ADD_FAILURE() << "write " << w << ": " << p;
    EXPECT_TRUE(after == before) << "write " << w;
    if (HasFailure()) return;
  }
  EXPECT_GT(w, 4);
  FileBlockImage grown = ReadFileBlockImage("JRN", problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(grown.keys[0].freeChain.size(), 0u);
  EXPECT_EQ(grown.keys[0].pages.size(), 3u);
}

TEST_F(JournalTest, RefusalsResetTheJournalAndKeepTheirNumbers) {
  Open(true);
  InsertKeys(1, 3);
  ASSERT_TRUE(IsamSucceeded);
  BTInsertKey(fb_, 1, 9, Key(2));
  EXPECT_EQ(IsamErrorNum, isam::kErrDuplicateKey);
  EXPECT_EQ(ReadBytes("JRN.DIA").size(), 1u);
  BTEraseKey(fb_, 1, 9, Key(7));
  EXPECT_EQ(IsamErrorNum, isam::kErrEraseKeyNotFound);
  EXPECT_EQ(ReadBytes("JRN.DIA").size(), 1u);
}

TEST_F(JournalTest, StationTablesReplayAsAnEmptyJournal) {
  Open(false);
  InsertKeys(1, 5);
  Close();
  std::vector<uint8_t> ix = ReadBytes("JRN.IX"), dat = ReadBytes("JRN.DAT");
  // The table of one station slot (size 4): valid for network type 0.
  std::vector<uint8_t> valid = {0, 0xD0, 0x07, 0};
  WriteBytes("JRN.DIA", valid);
  Open(true);
  EXPECT_EQ(ReadBytes("JRN.DIA"), valid);  // no journal: left alone
  Close();
  // A table of another size is a DIA file to repair: it replays as empty.
  std::vector<uint8_t> other = {0, 0xD0, 0x07, 0, 0, 0, 0};
  WriteBytes("JRN.DIA", other);
  Open(true);
  EXPECT_EQ(ReadBytes("JRN.DIA").size(), 1u);
  EXPECT_EQ(ReadBytes("JRN.IX"), ix);
  EXPECT_EQ(ReadBytes("JRN.DAT"), dat);
}

TEST_F(JournalTest, AJournalThatCannotBeReplayedFailsTheOpen) {
  std::vector<uint8_t> bad = {0, 0x88, 0x13, 1, 2, 3};  // record kind 5000
  WriteBytes("JRN.DIA", bad);
  BTOpenFileBlock(fb_, "JRN", false, false, true, false);
  EXPECT_EQ(IsamErrorNum, isam::kErrRollbackFailed);
  EXPECT_EQ(fb_, nullptr);
  EXPECT_EQ(ReadBytes("JRN.DIA"), bad);
}

// An insert past the last record writes the record before the header
// that counts it: stopped between the two, or failing at the header, it
// is rolled back and the record is cut off, so that no open takes the
// fileblock for one whose header lost a record.
TEST_F(JournalTest, RolledBackInsertLeavesNoRecordPastTheCount) {
  Fill(3);
  const size_t sound = 4 * kRecLen;
  uint8_t rec[kRecLen] = {};
  Open(true);
  platform::ArmFault("w2:29@JRN.DAT");  // the header write
  int32_t n = 0;
  BTInsertRecord(fb_, n, rec);
  EXPECT_EQ(IsamErrorNum, isam::kErrInsertRolledBack);
  EXPECT_EQ(ReadBytes("JRN.DAT").size(), sound);
  Close();
  for (int w = 3; w <= 4; ++w) {  // the record written, the header too
    ASSERT_TRUE(EndedAt(w, [&](FileBlock fb) { BTInsertRecord(fb, n, rec); })) << w;
    ASSERT_EQ(ReadBytes("JRN.DAT").size(), sound + kRecLen) << w;
    Open(true);
    Close();
    EXPECT_EQ(ReadBytes("JRN.DAT").size(), sound) << w;
    Open(false);  // no record past the count
    Close();
  }
}

// A DIA file that a backup put back beside files of another state: the
// journal of a record insert or of a key erase on 30 records beside the
// files that hold 40, and the other way round.
TEST_F(JournalTest, JournalOfAnotherStateIsNotReplayed) {
  Fill(30);
  const Files thirty = Save();
  Open(false);
  uint8_t rec[kRecLen] = {};
  for (int i = 31; i <= 40; ++i) {
    int32_t n = 0;
    BTInsertRecord(fb_, n, rec);
    BTInsertKey(fb_, 1, n, Key(i));
  }
  Close();
  const Files forty = Save();
  const std::function<void(FileBlock)> changes[] = {
      [&](FileBlock fb) {
        int32_t n = 0;
        BTInsertRecord(fb, n, rec);
      },
      [](FileBlock fb) { BTEraseKey(fb, 1, 20, Key(20)); }};
  for (size_t c = 0; c < std::size(changes); ++c) {
    std::vector<uint8_t> of30 = JournalOf(thirty, 2, changes[c]);
    std::vector<uint8_t> of40 = JournalOf(forty, 2, changes[c]);
    Restore(forty);
    ExpectRefused(of30, "journal of 30 beside 40, change " + std::to_string(c));
    Restore(thirty);
    ExpectRefused(of40, "journal of 40 beside 30, change " + std::to_string(c));
    WriteBytes("JRN.DIA", of30);  // beside its own files it replays
    Open(true);
    Close();
    EXPECT_EQ(Save().dat, thirty.dat) << c;
    EXPECT_EQ(Save().ix, thirty.ix) << c;
  }
}

// One value of a journal damaged: the first free of the header image of
// an insert that took a free record, or the link it repairs, made to name
// a live record; a page record after records that replay, made to name a
// page past the key's pages; the first free page of a key's header image
// made to name a leaf. Nothing is written, not even what the records
// before the damaged one would restore.
TEST_F(JournalTest, DamagedJournalIsNotReplayed) {
  Fill(70);  // two leaves and a root
  Open(false);
  BTEraseRecord(fb_, 9);
  BTEraseRecord(fb_, 5);  // the free chain 5, 9
  Close();
  const Files files = Save();
  uint8_t rec[kRecLen] = {};
  std::vector<uint8_t> reuse = JournalOf(files, 2, [&](FileBlock fb) {
    int32_t n = 0;
    BTInsertRecord(fb, n, rec);
  });
  ASSERT_EQ(reuse.size(), 1u + 34);
  ASSERT_EQ(Int32At(reuse, 5), 5);   // the image's first free
  ASSERT_EQ(Int32At(reuse, 31), 9);  // the link put back into record 5
  Restore(files);
  for (size_t at : {5u, 31u}) {
    std::vector<uint8_t> damaged = reuse;
    PutInt32(damaged, at, 7);
    ExpectRefused(damaged, "value at " + std::to_string(at));
  }
  // An erase of the root's item stopped once it wrote a page: the journal
  // holds the header and two pages.
  std::vector<uint8_t> erase;
  for (int w = 4; w < 20 && ReadBytes("JRN.IX") == files.ix; ++w)
    erase = JournalOf(files, w, [](FileBlock fb) { BTEraseKey(fb, 1, 32, Key(32)); });
  ASSERT_NE(ReadBytes("JRN.IX"), files.ix);
  ASSERT_EQ(WordAt(erase, 1), 1000);
  size_t last = 1 + 34;
  for (size_t at = last; at < erase.size(); at += 14 + WordAt(erase, at) * kItem) last = at;
  ASSERT_GT(last, 1u + 34);  // a page record after the first one
  std::vector<uint8_t> damaged = erase;
  PutInt32(damaged, last + 6 + WordAt(erase, last) * kItem, 99);
  ExpectRefused(damaged, "page record");
  damaged = erase;
  ASSERT_EQ(Int32At(erase, 5), -1);  // no free page
  PutInt32(damaged, 5, 1);           // a leaf as the first free page
  ExpectRefused(damaged, "first free page");
  WriteBytes("JRN.DIA", erase);  // undamaged, it replays
  Open(true);
  Close();
  EXPECT_EQ(ReadBytes("JRN.IX"), files.ix);
}

}  // namespace
