// Fileblocks on disk: creation, the data header, records and the free
// chain, the in-use marker, and the engine's start and errors.
#include "isam/fileblock/fileblock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "isam/dos/error_numbers.h"
#include "isam/engine/engine_start.h"
#include "isam/memory/ems_heap_internal.h"
#include "platform/ems.h"
#include "platform/process.h"
#include "tests/support/child_entry.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/program_run.h"

using namespace isam;

namespace {

// The data file's header takes up one record length, so record n starts at byte n * kRecLen:
// record 1 at 40, record 5 at 200.
constexpr int32_t kRecLen = 40;
constexpr int32_t kMinimal = IsamMinimalPool;

// A record image as the engine expects it for a live record. The first four bytes must stay zero
// because an erased record keeps its free chain link there; the fill in the remaining bytes lets a
// test tell records apart.
struct Record {
  uint8_t bytes[kRecLen] = {};
  explicit Record(uint8_t fill = 0) {
    std::memset(bytes, fill, sizeof bytes);
    std::memset(bytes, 0, 4);  // a live record's status
  }
};

// Holds one open fileblock per test on top of the engine that the base fixture starts. The handle
// is closed before the base teardown runs. A test that closes it through fb_ needs no more care,
// since the close sets the handle to nullptr.
class FileBlockTest : public EngineTest {
 protected:
  void TearDown() override {
    if (fb_ != nullptr) BTCloseFileBlock(fb_);
    EngineTest::TearDown();
  }
  // Creates the fileblock with one key per length in `keys`, then opens it writable and unshared.
  // A failed assertion here returns only from this helper, so the calling test goes on, with fb_
  // possibly still null.
  void CreateAndOpen(const std::string& name, std::vector<uint8_t> keys = {}) {
    std::vector<IsamKeyDef> defs = KeyDefs(keys);
    BTCreateFileBlock(name, kRecLen, static_cast<uint16_t>(keys.size()), defs.data());
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
    BTOpenFileBlock(fb_, name, false, false, false, false);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  // Returns the record number that the engine chose: the head of the free chain if there is one,
  // otherwise the next number past the end.
  int32_t Insert(uint8_t fill) {
    Record r(fill);
    int32_t n = 0;
    BTInsertRecord(fb_, n, r.bytes);
    EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
    return n;
  }
  FileBlock fb_ = nullptr;
};

TEST_F(FileBlockTest, CreateWritesHeaderAndRecordZeroArea) {
  std::vector<IsamKeyDef> defs = KeyDefs({});
  BTCreateFileBlock("DATA", kRecLen, 0, defs.data());
  ASSERT_TRUE(IsamSucceeded);
  // The header is a row of four-byte integers: first free record at 0, free count at 4, allocated
  // count at 8, record length at 12, number of keys at 16. The in-use marker is the byte at 20.
  // The rest of the 40 bytes is zero.
  std::vector<uint8_t> expected(kRecLen, 0);
  PutInt32(expected, 0, -1);        // first free
  PutInt32(expected, 12, kRecLen);  // record length; free, allocated, keys and marker 0
  EXPECT_EQ(ReadBytes("DATA.DAT"), expected);
  EXPECT_FALSE(Exists("DATA.IX"));
  BTOpenFileBlock(fb_, "DATA", false, false, false, false);
  ASSERT_TRUE(IsamSucceeded);
  BTCloseFileBlock(fb_);
  EXPECT_EQ(fb_, nullptr);
  EXPECT_FALSE(Exists("DATA.IX"));
  EXPECT_FALSE(Exists("DATA.DIA"));
}

TEST_F(FileBlockTest, CreateWritesKeyHeadersInRowZero) {
  std::vector<IsamKeyDef> defs = KeyDefs({10, 15});
  defs[1].AllowDuplicates = 1;
  BTCreateFileBlock("MAIL", kRecLen, 2, defs.data());
  ASSERT_TRUE(IsamSucceeded);
  std::vector<uint8_t> ix = ReadBytes("MAIL.IX");
  // Each key has its own page size, which grows with the key length: 62 * 10 + 564 = 1184 and 62 *
  // 15 + 564 = 1494. The new index holds one page per key, 2678 bytes in all, and the second key's
  // header starts at 1184.
  const int32_t page1 = 62 * 10 + 564, page2 = 62 * 15 + 564;
  ASSERT_EQ(ix.size(), static_cast<size_t>(page1 + page2));
  std::vector<uint8_t> expected(ix.size(), 0);
  PutInt32(expected, 0, -1);
  PutInt32(expected, 12, page1);
  PutInt32(expected, page1, -1);
  PutInt32(expected, page1 + 12, page2);
  expected[page1 + 20] = 1;  // duplicates allowed
  EXPECT_EQ(ix, expected);
  // The number of keys is kept in the data file's header, so an open can tell that an index file
  // has to be there.
  EXPECT_EQ(Int32At(ReadBytes("MAIL.DAT"), 16), 2);
}

TEST_F(FileBlockTest, FreeChainAfterErasingFiveThenNine) {
  CreateAndOpen("DATA");
  // The free chain works as a stack. Erasing 5 writes -1 into it as the end of the chain; erasing
  // 9 then writes 5 into record 9 and makes 9 the head. The inserts below therefore get 9, then 5,
  // and only with the chain empty a new record, 11.
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(Insert(static_cast<uint8_t>(i)), i);
  BTEraseRecord(fb_, 5);
  BTEraseRecord(fb_, 9);
  ASSERT_TRUE(IsamSucceeded);
  EXPECT_EQ(BTLiveRecordCount(fb_), 8);
  // Sync before reading the file, so that the header on disk has the counts checked below.
  BTSyncFileBlock(fb_);
  std::vector<uint8_t> dat = ReadBytes("DATA.DAT");
  // Erasing does not shorten the file: the header and all ten records are still there, 440 bytes.
  ASSERT_EQ(dat.size(), 11u * kRecLen);
  EXPECT_EQ(Int32At(dat, 0), 9);   // first free
  EXPECT_EQ(Int32At(dat, 4), 2);   // free count
  EXPECT_EQ(Int32At(dat, 8), 10);  // allocated
  EXPECT_EQ(Int32At(dat, 5 * kRecLen), -1);
  EXPECT_EQ(Int32At(dat, 9 * kRecLen), 5);
  EXPECT_EQ(dat[9 * kRecLen + 4], 9);  // the rest of the record stays
  EXPECT_EQ(Insert(0xA9), 9);
  EXPECT_EQ(Insert(0xA5), 5);
  EXPECT_EQ(Insert(0xAB), 11);
  EXPECT_EQ(BTLiveRecordCount(fb_), 11);
  Record back;
  BTReadRecord(fb_, 5, back.bytes, false);
  EXPECT_EQ(back.bytes[39], 0xA5);
  // Reusing the record has replaced its chain link with the live status zero.
  EXPECT_EQ(Int32At(ReadBytes("DATA.DAT"), 5 * kRecLen), 0);
}

TEST_F(FileBlockTest, ReadRecordZeroAndPastTheEnd) {
  CreateAndOpen("DATA");
  Insert(1);
  Record r;
  // Reading record 0 is allowed and returns the header itself, which is why the record length
  // turns up at offset 12.
  BTReadRecord(fb_, 0, r.bytes, false);
  EXPECT_TRUE(IsamSucceeded);
  EXPECT_EQ(Int32At(std::vector<uint8_t>(r.bytes, r.bytes + kRecLen), 12), kRecLen);
  // With one record the file ends at byte 80, just where record 2 would start, so nothing can be
  // read.
  BTReadRecord(fb_, 2, r.bytes, false);
  EXPECT_EQ(IsamErrorNum, kErrShortRead);
}

TEST_F(FileBlockTest, RewriteKeepsTheMarkerAndRefusesRecordZero) {
  CreateAndOpen("DATA");
  Insert(1);
  // The insert has set the in-use marker. Clearing it first makes the check of byte 20 show what
  // the rewrite alone does.
  BTSyncFileBlock(fb_);
  Record r(0x33);
  BTRewriteRecord(fb_, 1, r.bytes, false);
  EXPECT_TRUE(IsamSucceeded);
  EXPECT_EQ(ReadBytes("DATA.DAT")[20], 0);
  EXPECT_EQ(ReadBytes("DATA.DAT")[kRecLen + 10], 0x33);
  // Record 0 is the header, so writing or erasing it as a record would destroy the chain and the
  // counts.
  BTRewriteRecord(fb_, 0, r.bytes, false);
  EXPECT_EQ(IsamErrorNum, kErrRewriteRecordZero);
  BTEraseRecord(fb_, 0);
  EXPECT_EQ(IsamErrorNum, kErrEraseRecordZero);
  EXPECT_EQ(ReadBytes("DATA.DAT")[20], 0);  // refused before any change
}

TEST_F(FileBlockTest, InUseMarkerSetByAChangeClearedBySync) {
  CreateAndOpen("DATA");
  EXPECT_EQ(ReadBytes("DATA.DAT")[20], 0);
  // The marker reaches the file with the change itself, not at the next sync; a program that dies
  // in between thus leaves it set.
  Insert(1);
  EXPECT_EQ(ReadBytes("DATA.DAT")[20], 1);
  BTSyncFileBlock(fb_);
  EXPECT_EQ(ReadBytes("DATA.DAT")[20], 0);
  BTEraseRecord(fb_, 1);
  EXPECT_EQ(ReadBytes("DATA.DAT")[20], 1);
  // A close clears the marker just as a sync does.
  BTCloseFileBlock(fb_);
  EXPECT_EQ(ReadBytes("DATA.DAT")[20], 0);
}

// A child process: changes a fileblock and dies without closing.
HALB_CHILD_ENTRY(ChangeAndDie) {
  const char* dir = std::getenv("ISAM_CHILD_DIR");
  // The exit codes tell the parent what happened: 9 for no directory given, 8 for a failed insert,
  // 7 for a change made and left open.
  if (dir == nullptr) std::_Exit(9);
  std::filesystem::current_path(dir);
  BTInitIsam(0, kMinimal, 8);
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, "DATA", false, false, false, false);
  Record r;
  int32_t n = 0;
  BTInsertRecord(fb, n, r.bytes);
  // _Exit runs no exit handlers or destructors, so nothing closes the fileblock and its marker
  // stays set in the file.
  std::_Exit(IsamSucceeded ? 7 : 8);
}

TEST_F(FileBlockTest, MarkerLeftByADeadProgramForcesARebuild) {
  CreateAndOpen("DATA");
  // The parent has to let go first: an unshared writable open keeps the fileblock to itself, and
  // the child's open would be refused.
  BTCloseFileBlock(fb_);
  const halbtest::RunResult child =
      halbtest::RunProgram({.program = halbtest::SelfPath(),
                            .env = {halbtest::ChildEntrySetting("ChangeAndDie"),
                                    "ISAM_CHILD_DIR=" + std::filesystem::current_path().string()}});
  ASSERT_EQ(child.exitCode, 7);
  EXPECT_EQ(ReadBytes("DATA.DAT")[20], 1);
  BTOpenFileBlock(fb_, "DATA", false, false, false, false);
  EXPECT_EQ(IsamErrorNum, kErrMustRebuild);
  EXPECT_EQ(fb_, nullptr);
}

TEST_F(FileBlockTest, ExitProcedureClosesOpenFileBlocks) {
  CreateAndOpen("DATA");
  Insert(1);
  EXPECT_EQ(ReadBytes("DATA.DAT")[20], 1);
  // Called directly in place of a real program exit. It closes the fileblock behind the test's
  // back, so fb_ is set to null by hand; otherwise TearDown would close a dead handle.
  CloseAll();
  fb_ = nullptr;
  EXPECT_TRUE(IsamSucceeded);
  EXPECT_EQ(ReadBytes("DATA.DAT")[20], 0);
  EXPECT_EQ(Int32At(ReadBytes("DATA.DAT"), 8), 1);
}

TEST_F(FileBlockTest, CreateRefusals) {
  // The second length, 31, is the one refused as too long; it only counts in the case that passes
  // two keys. In the case with both a short record and 101 keys, the error for the keys is the one
  // reported.
  std::vector<IsamKeyDef> defs = KeyDefs({10, 31});
  struct Case {
    int32_t recordLength;
    uint16_t keys;
    int16_t error;
  } cases[] = {{20, 0, kErrRecordTooShort},
               {20, 101, kErrTooManyKeys},
               {40, 101, kErrTooManyKeys},
               {40, 2, kErrBadKeyLength}};
  for (const Case& c : cases) {
    BTCreateFileBlock("BAD", c.recordLength, c.keys, defs.data());
    EXPECT_EQ(IsamErrorNum, c.error);
    EXPECT_FALSE(Exists("BAD.DAT"));
    EXPECT_FALSE(Exists("BAD.IX"));
  }
  BTCreateFileBlock("NODIR/BAD", 40, 0, defs.data());
  EXPECT_EQ(IsamErrorNum, kErrPathNotFound);
}

TEST_F(FileBlockTest, OpenRefusals) {
  BTOpenFileBlock(fb_, "NONE", false, false, false, false);
  EXPECT_EQ(IsamErrorNum, kErrFileNotFound);
  std::vector<IsamKeyDef> defs = KeyDefs({10});
  BTCreateFileBlock("KEYED", kRecLen, 1, defs.data());
  // The data header still says one key, so the missing index is reported as a need to rebuild,
  // unlike a missing data file, which is simply not found.
  std::filesystem::remove("KEYED.IX");
  BTOpenFileBlock(fb_, "KEYED", false, false, false, false);
  EXPECT_EQ(IsamErrorNum, kErrMustRebuild);
  EXPECT_EQ(fb_, nullptr);
}

TEST_F(FileBlockTest, SplitNameAndCaseInsensitiveFiles) {
  std::vector<IsamKeyDef> defs = KeyDefs({10});
  // A semicolon splits the name: the part before it names the data file, the part after it the
  // index.
  BTCreateFileBlock("DATA;IDX", kRecLen, 1, defs.data());
  ASSERT_TRUE(IsamSucceeded);
  EXPECT_TRUE(Exists("DATA.DAT"));
  EXPECT_TRUE(Exists("IDX.IX"));
  // The data file is now in lower case and the index still in upper case, so the open below must
  // find both without regard to case.
  std::filesystem::rename("DATA.DAT", "data.dat");
  BTOpenFileBlock(fb_, "data;idx", false, false, false, true);  // Shared: the DIA file
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_TRUE(Exists("data.DIA") || Exists("DATA.DIA"));
}

TEST_F(FileBlockTest, SharedOnTypeZeroNeedsTheLock) {
  std::vector<IsamKeyDef> defs = KeyDefs({});
  BTCreateFileBlock("DATA", kRecLen, 0, defs.data());
  BTOpenFileBlock(fb_, "DATA", false, false, false, true);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  Record r;
  int32_t n = 0;
  BTInsertRecord(fb_, n, r.bytes);
  EXPECT_EQ(IsamErrorNum, kErrNotLocked);
  BTLockFileBlock(fb_);
  ASSERT_TRUE(IsamSucceeded);
  BTInsertRecord(fb_, n, r.bytes);
  EXPECT_TRUE(IsamSucceeded);
  // The insert refused for want of the lock used up no record number, so the first one that
  // succeeds gets 1.
  EXPECT_EQ(n, 1);
  BTSyncFileBlock(fb_);
  EXPECT_EQ(ReadBytes("DATA.DAT")[20], 0);
  EXPECT_EQ(Int32At(ReadBytes("DATA.DAT"), 8), 1);
}

TEST_F(FileBlockTest, HandleAndEngineState) {
  CreateAndOpen("DATA");
  // The close nulls only the variable passed to it, so the copy still holds the old value. The
  // engine has to recognise it as stale. The count of 0 it returns means an empty fileblock only
  // if IsamErrorNum shows no error.
  FileBlock copy = fb_;
  BTCloseFileBlock(fb_);
  EXPECT_EQ(BTLiveRecordCount(copy), 0);
  EXPECT_EQ(IsamErrorNum, kErrBadHandleMagic);
  BTCloseFileBlock(copy);
  EXPECT_EQ(IsamErrorNum, kErrBadHandleMagic);
  EXPECT_EQ(BTInitIsam(0, kMinimal, 8), 0);
  EXPECT_EQ(IsamErrorNum, kErrInitTwice);
  // Asking for another network type does not matter: a running engine refuses a second start with
  // the same error.
  EXPECT_EQ(BTInitIsam(3, kMinimal, 8), 0);
  EXPECT_EQ(IsamErrorNum, kErrInitTwice);
}

// Built on the scratch directory alone, so no engine is running when a test begins.
class NotStartedTest : public ScratchDir {};

TEST_F(NotStartedTest, EveryOperationNeedsTheEngine) {
  std::vector<IsamKeyDef> defs = KeyDefs({});
  BTCreateFileBlock("DATA", kRecLen, 0, defs.data());
  EXPECT_EQ(IsamErrorNum, kErrNotInitialised);
  EXPECT_FALSE(Exists("DATA.DAT"));
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, "DATA", false, false, false, false);
  EXPECT_EQ(IsamErrorNum, kErrNotInitialised);
  BTReleaseIsam();
  EXPECT_EQ(IsamErrorNum, kErrNotInitialised);
  EXPECT_EQ(BTInitIsam(5, kMinimal, 8), 0);
  EXPECT_EQ(IsamErrorNum, kErrBadNetType);
}

class InitCountsTest : public ScratchDir {
 protected:
  // The engine is released before the expanded memory heap is shut down, because its page buffers
  // may lie there. The memory settings outlast a test and are put back for the next one.
  void TearDown() override {
    if (IsamInitialised) BTReleaseIsam();
    EMSHeapShutDown();
    platform::EmsConfigure(-1);
    platform::SetFreeMemory(-1);
    ScratchDir::TearDown();
  }
  // The heap is shut down before the page count changes and set up again after it, so that it is
  // built on the new count.
  static void UseEms(int32_t pages) {
    EMSHeapShutDown();
    platform::EmsConfigure(pages);
    EMSHeapSetUp();
  }
};

// BTInitIsam returns two counts in one number: buffers in expanded memory in the upper 16 bits,
// normal ones in the lower. Its third argument limits the former, so a limit of 3 gives 3 << 16 |
// 5, eight buffers in all, and a limit of 0 gives eight normal ones.
TEST_F(InitCountsTest, MinimalPoolCounts) {
  EXPECT_EQ(BTInitIsam(0, kMinimal, 8), 8);  // no expanded memory: 8 normal buffers
  BTReleaseIsam();
  UseEms(44);
  ASSERT_TRUE(EMSHeapActive);
  EXPECT_EQ(BTInitIsam(0, kMinimal, 8), 8 << 16);
  BTReleaseIsam();
  EXPECT_EQ(BTInitIsam(0, kMinimal, 3), 3 << 16 | 5);
  BTReleaseIsam();
  EXPECT_EQ(BTInitIsam(0, kMinimal, 0), 8);
  BTReleaseIsam();
  EXPECT_EQ(EMSHeapExtents().size(), 8u);  // every buffer given back
  uint8_t k = EMSHeapSaveMap();            // and no mapping context left saved
  EXPECT_EQ(k, 1);
  EMSHeapRestoreMap(k);
}

TEST_F(InitCountsTest, FewerThanEightBuffersFail) {
  // One buffer costs 2440 + 32 = 2472 bytes here. Seven of them, 17304 bytes, fall one short of
  // the minimum of eight, and the failed start leaves the engine not initialised.
  platform::SetFreeMemory(7 * (2440 + 32));
  EXPECT_EQ(BTInitIsam(0, kMinimal, 8), 0);
  EXPECT_EQ(IsamErrorNum, kErrTooFewBuffers);
  EXPECT_FALSE(IsamInitialised);
  platform::SetFreeMemory(20 * (2440 + 32));
  EXPECT_EQ(BTInitIsam(0, 0, 8), 20);  // the whole pool: all memory above the reserve
  BTReleaseIsam();
  // Out of room for 20 buffers, a reserve of 24720 bytes keeps back ten, which leaves ten.
  EXPECT_EQ(BTInitIsam(0, 10 * (2440 + 32), 8), 10);
}

}  // namespace

namespace {

TEST_F(FileBlockTest, ReadOnlyFileBlocks) {
  CreateAndOpen("DATA", {10});
  Insert(1);
  BTCloseFileBlock(fb_);
  BTOpenFileBlock(fb_, "DATA", true, false, false, false);
  ASSERT_TRUE(IsamSucceeded);
  Record r;
  BTReadRecord(fb_, 1, r.bytes, false);
  EXPECT_TRUE(IsamSucceeded);
  // Record -1 would lie at byte -40, before the start of the file.
  BTReadRecord(fb_, -1, r.bytes, false);             // a seek error
  EXPECT_EQ(IsamErrorNum, kErrDosReadOnlyOrShared);  // 10140 on a read-only fileblock
  EXPECT_EQ(IsamDosCode, 25);
  BTCloseFileBlock(fb_);
  WriteBytes("DATA.DIA", {0});  // an idle DIA file: it would have to be set up
  BTOpenFileBlock(fb_, "DATA", true, false, false, false);
  EXPECT_EQ(IsamErrorNum, kErrReadOnlyDia);
  EXPECT_TRUE(Exists("DATA.DIA"));
  BTOpenFileBlock(fb_, "DATA", false, false, false, false);
  EXPECT_TRUE(IsamSucceeded);
  EXPECT_FALSE(Exists("DATA.DIA"));  // found, not needed: deleted
}

// Every change of a read-only fileblock is refused with 10397 before it
// touches anything: the fileblock is not marked modified, so a later sync
// has nothing to write, and a key insert that would fit a page in memory
// is refused as the first one was.
TEST_F(FileBlockTest, ChangesOfAReadOnlyFileBlockAreRefused) {
  CreateAndOpen("DATA", {10});
  Insert(1);
  BTInsertKey(fb_, 1, 1, "ONE");
  BTCloseFileBlock(fb_);
  // Taken after the close, when the marker is clear and everything is written, so the comparison
  // at the end catches a single changed byte in either file.
  std::vector<uint8_t> dat = ReadBytes("DATA.DAT"), ix = ReadBytes("DATA.IX");
  BTOpenFileBlock(fb_, "DATA", true, false, false, false);
  ASSERT_TRUE(IsamSucceeded);
  Record r(2);
  int32_t n = 0;
  const std::function<void()> changes[] = {[&] { BTInsertKey(fb_, 1, 1, "TWO"); },
                                           [&] { BTInsertKey(fb_, 1, 1, "THREE"); },
                                           [&] { BTInsertRecord(fb_, n, r.bytes); },
                                           [&] { BTEraseRecord(fb_, 1); },
                                           [&] { BTEraseKey(fb_, 1, 1, "ONE"); },
                                           [&] { BTRewriteRecord(fb_, 1, r.bytes, false); },
                                           [&] { BTRewriteRecord(fb_, 1, r.bytes, true); }};
  for (size_t i = 0; i < std::size(changes); ++i) {
    changes[i]();
    EXPECT_EQ(IsamErrorNum, kErrDosReadOnlyOrShared) << "change " << i;
  }
  int32_t found = 0;
  // The search would also find a key that had been put only into a page in memory, which comparing
  // the files could not show.
  BTLocateKey(fb_, 1, found, "TWO");
  EXPECT_EQ(IsamErrorNum, kErrKeyNotFound);
  EXPECT_EQ(BTLiveRecordCount(fb_), 1);
  BTSyncFileBlock(fb_);
  EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
  BTCloseFileBlock(fb_);
  EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadBytes("DATA.DAT"), dat);
  EXPECT_EQ(ReadBytes("DATA.IX"), ix);
}

TEST_F(FileBlockTest, KeyNumbersAreChecked) {
  CreateAndOpen("DATA", {10, 12});
  int32_t n = 0;
  // With two keys the valid numbers are 1 and 2, so these are the nearest wrong ones on either
  // side.
  for (uint16_t key : {0, 3}) {
    BTResetKeyPath(fb_, key);
    EXPECT_EQ(IsamErrorNum, kErrBadKeyNumber) << key;
    BTInsertKey(fb_, key, 1, "A");
    EXPECT_EQ(IsamErrorNum, kErrBadKeyNumber) << key;
    BTLocateKey(fb_, key, n, "A");
    EXPECT_EQ(IsamErrorNum, kErrBadKeyNumber) << key;
  }
}

TEST_F(FileBlockTest, NoMemoryForTheHandle) {
  std::vector<IsamKeyDef> defs = KeyDefs({});
  // Made while memory is still plentiful, so that the later open fails for lack of memory and not
  // for a missing file.
  BTCreateFileBlock("DATA", kRecLen, 0, defs.data());
  platform::SetFreeMemory(16);
  BTCreateFileBlock("MORE", kRecLen, 0, defs.data());
  EXPECT_EQ(IsamErrorNum, kErrNoCreateMemory);
  BTCreateFileBlock("MORE", 20, 0, defs.data());
  EXPECT_EQ(IsamErrorNum, kErrNoCreateMemory);  // the last failing check counts
  BTOpenFileBlock(fb_, "DATA", false, false, false, false);
  EXPECT_EQ(IsamErrorNum, kErrNoOpenMemory);
  // This fixture's teardown does not lift the limit, so it has to be lifted here or later tests
  // would run short of memory.
  platform::SetFreeMemory(-1);
  EXPECT_FALSE(Exists("MORE.DAT"));
}

}  // namespace
