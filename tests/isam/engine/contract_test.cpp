// The promises of isam/isam.h, one row of calls each, driven through the
// public interface alone: a row names the promise it holds the engine to,
// so that a sentence of the header that stops being true fails by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "isam/isam.h"
#include "platform/dos_file.h"
#include "platform/fault_injection.h"
#include "platform/process.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"

namespace {

// Four status bytes and 28 bytes of fill. The rebuild rows also use twice this length, 64, as a
// new layout.
constexpr int32_t kRecLen = 32;
// Key numbers count from 1 while the vectors of key definitions count from 0, hence the index
// kDups - 1 wherever duplicates are allowed.
constexpr uint8_t kUnique = 1, kDups = 2;  // the key numbers of the fileblock "DB"

// One promise and the calls that check it. The table kRows holds the rows, and ContractTest runs
// each as a test of its own on a new "DB".
struct Row {
  // Also the name of the test, so it has to be unique in the table and made of letters and digits
  // only, as GoogleTest requires of parameter names.
  const char* promise;
  // The handle comes by reference because rows close, reopen and replace it. Whatever it holds at
  // the end is closed by TearDown, so a row has to leave it either open or null.
  std::function<void(FileBlock& fb)> run;  // `fb` is "DB" open, plain
};

// GoogleTest finds this by argument-dependent lookup and prints the promise for a failing row
// instead of the raw bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.promise;
}

// A live record: its first four bytes, its status, are 0.
std::vector<uint8_t> Record(char fill) {
  // Record('a') is four zero bytes followed by 28 bytes of 'a'; byte 4 is the first that tells two
  // records apart.
  std::vector<uint8_t> r(kRecLen, uint8_t(fill));
  std::fill(r.begin(), r.begin() + 4, uint8_t{0});
  return r;
}

// Adds a record without any key and returns its number. The number starts at -1, which is what a
// failed insert that sets nothing would return.
int32_t Insert(FileBlock fb, char fill) {
  int32_t n = -1;
  std::vector<uint8_t> r = Record(fill);
  BTInsertRecord(fb, n, r.data());
  EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
  return n;
}

// Reopens "DB" for reading and writing, closing an open handle first. The assertion leaves only
// this function when it fails; the row that called it goes on.
void OpenDb(FileBlock& fb, bool journaled, bool shared = false) {
  if (fb != nullptr) BTCloseFileBlock(fb);
  BTOpenFileBlock(fb, "DB", false, false, journaled, shared);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
}

// The start value -1 separates three results: -1 when the engine set nothing, 0 when it set "no
// record", and otherwise a record number. Callers read Error() afterwards for the result of the
// search itself.
int32_t Locate(FileBlock fb, uint8_t key, const std::string& s) {
  int32_t n = -1;
  BTLocateKey(fb, key, n, s);
  return n;
}

// The error of the last call, 0 for success.
int16_t Error() {
  // The engine reports through globals that its next call replaces, so this has to be read right
  // after the call under test, before any other engine call.
  return IsamSucceeded ? int16_t{0} : IsamErrorNum;
}

// The key of a record for a rebuild, for either key: its fill.
std::string FillOf(const void* record, int16_t) {
  // Byte 4 is the first after the status, so Record('a') yields the key "a". The key number is
  // ignored: both keys of a record get the same string.
  return std::string(1, static_cast<const char*>(record)[4]);
}

// Serves only as a value that is not null; the row that installs it checks that a start removes
// it.
void NoProgress(int16_t, int32_t, int32_t, const void*, uint16_t) {}

// Offsets of docs/file-formats.md that the rows patch.
constexpr size_t kDataHeaderKeyCount = 16;           // in the data file's header
constexpr size_t kKeyHeaderPageSize = 12;            // in key 1's header, at the index file's start
// For the keys of length 10 in "DB" the page size is 62 * 10 + 564 = 1184.
constexpr int32_t kPageBase = 564, kPageItems = 62;  // page size 62 x L + 564
constexpr uint16_t kJournalHeaderRecord = 1000;

// Writes the low `width` bytes of the value, lowest first, and lengthens the string with zero
// bytes where it is too short. The key count 101 in four bytes becomes 65 00 00 00 in hexadecimal.
// The width can be at most 4, the size of the value.
void PutLittleEndian(std::string& bytes, size_t offset, uint32_t value, int width) {
  if (bytes.size() < offset + width) bytes.resize(offset + width);
  for (int i = 0; i < width; ++i) bytes[offset + i] = char(value >> (8 * i));
}

// Closes `fb` and restarts the engine on the network of station 1.
void RestartOnNetwork(FileBlock& fb) {
  // The fileblock is closed before the release so that its handle becomes null instead of
  // outliving the engine that gave it out.
  if (fb != nullptr) BTCloseFileBlock(fb);
  BTReleaseIsam();
  // Set before the start, because the start checks the station: on this network it refuses station
  // 51.
  IsamStationNumber = 1;
  ASSERT_EQ(BTInitIsam(2, IsamMinimalPool, 8), 8);
}

// The free memory that the engine sees, back to plenty when the row ends
// however it ends.
struct FreeMemory {
  // Limits the memory for as long as the object lives; the destructor lifts the limit even when a
  // failed assertion leaves the row early.
  explicit FreeMemory(int32_t bytes) { platform::SetFreeMemory(bytes); }
  ~FreeMemory() { platform::SetFreeMemory(-1); }
  // A copy would lift the limit when it was destroyed, while the original was still meant to hold
  // it.
  FreeMemory(const FreeMemory&) = delete;
  FreeMemory& operator=(const FreeMemory&) = delete;
};

// The least free memory with which a plain open of "DB" gets its handle.
int32_t LeastMemoryForAnOpen(FileBlock& fb) {
  // A binary search that keeps `low` too small and `high` large enough. Starting from 1048576, the
  // gap halves to 1 in 20 rounds, the first of which tries 524288. The handle has to be null on
  // entry, since a failed open leaves it as it was.
  int32_t low = 0, high = 1 << 20;  // 10100 at low, none at high
  while (high - low > 1) {
    int32_t mid = low + (high - low) / 2;
    FreeMemory free(mid);
    BTOpenFileBlock(fb, "DB", false, false, false, false);
    (Error() == IsamErrNoOpenMemory ? low : high) = mid;
    // Closed only after Error() has been read, since the close replaces the result. The limit set
    // for this round ends after the close.
    if (fb != nullptr) BTCloseFileBlock(fb);
  }
  return high;
}

// Each row starts from what ContractTest::SetUp leaves: the engine running without a network, and
// "DB" open, empty, with two keys of length 10 of which the second allows duplicates. A row that
// releases the engine has to start it again before it ends. Rows don't build on each other, so
// they can be added or moved freely.
const Row kRows[] = {
    {"InitTwice",
     [](FileBlock&) {
       // The fixture has already started the engine, so this is the second start. It returns 0
       // buffers and leaves the running engine in place.
       EXPECT_EQ(BTInitIsam(0, IsamMinimalPool, 8), 0);
       EXPECT_EQ(Error(), IsamErrInitTwice);
     }},
    {"ReleaseThenEveryCallFailsNotStarted",
     [](FileBlock& fb) {
       BTReleaseIsam();
       EXPECT_EQ(Error(), 0) << "the open fileblock closed with it";
       // The release closed the fileblock without access to this variable. Cleared by hand, or
       // TearDown would close a handle that no longer exists.
       fb = nullptr;
       EXPECT_EQ(BTLiveRecordCount(nullptr), 0);
       EXPECT_EQ(Error(), IsamErrNotInitialised);
       BTReleaseIsam();
       EXPECT_EQ(Error(), IsamErrNotInitialised);
       EXPECT_EQ(BTInitIsam(0, IsamMinimalPool, 8), 8) << "started again for the tear-down";
     }},
    {"NoSuchNetworkTypeOrStation",
     [](FileBlock& fb) {
       BTCloseFileBlock(fb);
       BTReleaseIsam();
       EXPECT_EQ(BTInitIsam(9, IsamMinimalPool, 8), 0);
       EXPECT_EQ(Error(), IsamErrBadNetType);
       // Type 2 is a network type that starts with station 1, so the refusal here comes from the
       // station alone, though the error is the same as for the type.
       IsamStationNumber = 51;
       EXPECT_EQ(BTInitIsam(2, IsamMinimalPool, 8), 0);
       EXPECT_EQ(Error(), IsamErrBadNetType);
       IsamStationNumber = 0;
       EXPECT_EQ(BTInitIsam(0, IsamMinimalPool, 8), 8);
     }},
    {"NoOpenFileblockHandle",
     [](FileBlock&) {
       // The values 9 show that a failed call still writes its outputs: both have to come back as
       // 0.
       int32_t length = 9;
       uint16_t keys = 9;
       BTFileBlockLayout(nullptr, length, keys);
       EXPECT_EQ(Error(), IsamErrBadHandleMagic);
       EXPECT_EQ(length, 0);
       EXPECT_EQ(keys, 0);
       EXPECT_EQ(BTLiveRecordCount(nullptr), 0);
       EXPECT_EQ(Error(), IsamErrBadHandleMagic);
     }},
    {"KeyNumberOutsideTheKeys",
     [](FileBlock& fb) {
       // "DB" has keys 1 and 2, so 0 and 3 are the nearest numbers outside on either side.
       for (uint16_t key : {0, 3}) {
         BTInsertKey(fb, key, 1, "A");
         EXPECT_EQ(Error(), IsamErrBadKeyNumber) << key;
         EXPECT_EQ(Locate(fb, uint8_t(key), "A"), -1) << "nothing set";
         EXPECT_EQ(Error(), IsamErrBadKeyNumber) << key;
         BTEraseKey(fb, key, 1, "A");
         EXPECT_EQ(Error(), IsamErrBadKeyNumber) << key;
         BTResetKeyPath(fb, key);
         EXPECT_EQ(Error(), IsamErrBadKeyNumber) << key;
       }
     }},
    {"CreateRefusesBadLayoutsAndLeavesNothing",
     [](FileBlock&) {
       std::vector<IsamKeyDef> defs = KeyDefs({10});
       BTCreateFileBlock("BAD", 20, 1, defs.data());
       EXPECT_EQ(Error(), IsamErrRecordTooShort);
       BTCreateFileBlock("BAD", kRecLen, 101, KeyDefs(std::vector<uint8_t>(100, 5)).data());
       EXPECT_EQ(Error(), IsamErrTooManyKeys);
       // The longest key is 30 bytes; 31 is one too many, and 0 is no key at all.
       for (uint8_t length : {0, 31}) {
         BTCreateFileBlock("BAD", kRecLen, 1, KeyDefs({length}).data());
         EXPECT_EQ(Error(), IsamErrBadKeyLength) << int(length);
       }
       BTCreateFileBlock("NOFOLDER/BAD", kRecLen, 1, defs.data());
       EXPECT_EQ(Error(), IsamErrPathNotFound);
       // Checked after all the refusals, so it covers every attempt above to create "BAD" in the
       // current folder.
       EXPECT_FALSE(std::filesystem::exists("BAD.DAT"));
       EXPECT_FALSE(std::filesystem::exists("BAD.IX"));
     }},
    {"OpenFailureLeavesTheHandle",
     [](FileBlock& fb) {
       // A copy of a live handle makes a failed open visible: had the call cleared or replaced the
       // handle, the comparison with `fb` would fail. The second half repeats this with a null
       // handle, which has to stay null.
       FileBlock other = fb;
       BTOpenFileBlock(other, "NONE", false, false, false, false);
       EXPECT_EQ(Error(), IsamErrFileNotFound);
       EXPECT_EQ(other, fb);
       BTCloseFileBlock(fb);
       EXPECT_EQ(fb, nullptr) << "close clears the handle";
       // With the data file present and only the index gone, the error asks for a rebuild instead
       // of reporting a file not found.
       std::filesystem::remove("DB.IX");
       BTOpenFileBlock(fb, "DB", false, false, false, false);
       EXPECT_EQ(Error(), IsamErrMustRebuild) << "index file missing";
       EXPECT_EQ(fb, nullptr);
     }},
    {"LayoutAsTheHeaderGaveIt",
     [](FileBlock& fb) {
       int32_t length = 0;
       uint16_t keys = 0;
       BTFileBlockLayout(fb, length, keys);
       EXPECT_EQ(Error(), 0);
       EXPECT_EQ(length, kRecLen);
       EXPECT_EQ(keys, 2);
     }},
    {"InsertReadRewriteEraseAndReuse",
     [](FileBlock& fb) {
       EXPECT_EQ(Insert(fb, 'a'), 1);
       EXPECT_EQ(Insert(fb, 'b'), 2);
       EXPECT_EQ(Insert(fb, 'c'), 3);
       // Leaves number 2 free between two live records. The next insert takes it instead of 4, so
       // a record number kept by a caller can later belong to another record.
       BTEraseRecord(fb, 2);
       EXPECT_EQ(Error(), 0);
       EXPECT_EQ(BTLiveRecordCount(fb), 2);
       EXPECT_EQ(Insert(fb, 'd'), 2) << "a free number first";
       std::vector<uint8_t> r = Record('e'), back(kRecLen);
       BTRewriteRecord(fb, 3, r.data(), false);
       BTReadRecord(fb, 3, back.data(), false);
       EXPECT_EQ(back, r);
       // Record 2 is read back to show that rewriting its neighbour 3 left it alone.
       BTReadRecord(fb, 2, back.data(), false);
       EXPECT_EQ(back, Record('d'));
       EXPECT_EQ(BTLiveRecordCount(fb), 3);
       BTRewriteRecord(fb, 0, r.data(), false);
       EXPECT_EQ(Error(), IsamErrRewriteRecordZero);
       BTEraseRecord(fb, 0);
       EXPECT_EQ(Error(), IsamErrEraseRecordZero);
       EXPECT_EQ(BTLiveRecordCount(fb), 3);
     }},
    {"FailedJournaledInsertKeepsTheRecordNumber",
     [](FileBlock& fb) {
       OpenDb(fb, true);
       Insert(fb, 'a');
       platform::ArmFault("w2:29@DB.DAT");  // the header's write-through
       // Any number that the insert would not give by itself: if it is still 77 afterwards, the
       // failed call did not touch the caller's variable.
       int32_t n = 77;
       std::vector<uint8_t> r = Record('b');
       BTInsertRecord(fb, n, r.data());
       // Disarmed before the checks so that the calls they make cannot fail too. This is no engine
       // call, so Error() still gives the result of the insert.
       platform::ArmFault("");
       EXPECT_EQ(Error(), IsamErrInsertRolledBack);
       EXPECT_EQ(n, 77);
       EXPECT_EQ(BTLiveRecordCount(fb), 1);
     }},
    {"InsertKeyErrors",
     [](FileBlock& fb) {
       // One character more than the key length of 10. An insert refuses such a key, while a
       // search cuts its string only at 30.
       BTInsertKey(fb, kUnique, 1, std::string(11, 'K'));
       EXPECT_EQ(Error(), IsamErrKeyTooLong);
       BTInsertKey(fb, kUnique, 1, "SMITH");
       EXPECT_EQ(Error(), 0);
       BTInsertKey(fb, kUnique, 2, "SMITH");
       EXPECT_EQ(Error(), IsamErrDuplicateKey) << "unique: the key at all";
       BTInsertKey(fb, kDups, 1, "SMITH");
       BTInsertKey(fb, kDups, 2, "SMITH");
       EXPECT_EQ(Error(), 0) << "duplicates of other records";
       BTInsertKey(fb, kDups, 2, "SMITH");
       EXPECT_EQ(Error(), IsamErrDuplicateKey) << "duplicates: key and record";
     }},
    {"LocateFindsTheFirstOfDuplicatesAndCutsTo30",
     [](FileBlock& fb) {
       // Entries of equal keys are ordered by record number and not by insertion: after 5, 3, 9
       // the first is 3.
       for (int32_t n : {5, 3, 9}) BTInsertKey(fb, kDups, n, "JONES");
       EXPECT_EQ(Locate(fb, kDups, "JONES"), 3);
       EXPECT_EQ(Error(), 0);
       BTInsertKey(fb, kUnique, 4, "SMITH");
       EXPECT_EQ(Locate(fb, kUnique, "SMITH"), 4);
       BTCloseFileBlock(fb);
       BTCreateFileBlock("LONG", kRecLen, 1, KeyDefs({30}).data());
       BTOpenFileBlock(fb, "LONG", false, false, false, false);
       BTInsertKey(fb, 1, 6, std::string(30, 'L'));
       // The search string has 34 characters. Cut to 30 it equals the stored key, so "TAIL" plays
       // no part; a key of full length is needed to show this, hence the fileblock "LONG".
       EXPECT_EQ(Locate(fb, 1, std::string(30, 'L') + "TAIL"), 6);
       EXPECT_EQ(Error(), 0);
     }},
    {"LocateOfNoSuchKey",
     [](FileBlock& fb) {
       // Different record numbers, 4 and 7, show which key an answer came from. With duplicates a
       // search that fails can still set a real record number, so callers have to test the error
       // and not the number.
       BTInsertKey(fb, kUnique, 4, "M");
       BTInsertKey(fb, kDups, 7, "M");
       EXPECT_EQ(Locate(fb, kUnique, "A"), 0) << "unique keys";
       EXPECT_EQ(Error(), IsamErrKeyNotFound);
       EXPECT_EQ(Locate(fb, kDups, "A"), 7) << "duplicates: the next key's record";
       EXPECT_EQ(Error(), IsamErrKeyNotFound);
       EXPECT_EQ(Locate(fb, kDups, "Z"), 0) << "duplicates: past the last key";
       EXPECT_EQ(Error(), IsamErrKeyNotFound);
     }},
    {"EraseKeyOfUniqueKeysIgnoresTheRecord",
     [](FileBlock& fb) {
       BTInsertKey(fb, kUnique, 1, "SMITH");
       // Record 99 was never inserted. A unique key is found by its string alone, so the entry
       // goes although the record number doesn't match; with duplicates the same call is refused.
       BTEraseKey(fb, kUnique, 99, "SMITH");
       EXPECT_EQ(Error(), 0);
       EXPECT_EQ(Locate(fb, kUnique, "SMITH"), 0);
       BTEraseKey(fb, kUnique, 1, "SMITH");
       EXPECT_EQ(Error(), IsamErrEraseKeyNotFound);
     }},
    {"EraseKeyOfDuplicatesTakesThatRecordsEntry",
     [](FileBlock& fb) {
       BTInsertKey(fb, kDups, 1, "SMITH");
       BTInsertKey(fb, kDups, 2, "SMITH");
       BTEraseKey(fb, kDups, 99, "SMITH");
       EXPECT_EQ(Error(), IsamErrEraseKeyNotFound);
       BTEraseKey(fb, kDups, 1, "SMITH");
       EXPECT_EQ(Error(), 0);
       EXPECT_EQ(Locate(fb, kDups, "SMITH"), 2);
     }},
    {"SyncOfAPlainFileblockCommits",
     [](FileBlock& fb) {
       Insert(fb, 'a');
       // Armed after the insert, so its own calls are not in the count. The call number is too
       // high to be reached, which makes the fault a mere counter.
       platform::ArmFault("c999999:29");  // counts the commits, fails none
       BTSyncFileBlock(fb);
       EXPECT_EQ(Error(), 0);
       EXPECT_GT(platform::FaultCount(), 0u);
       platform::ArmFault("");
     }},
    {"SyncOfAJournaledFileblockAloneDoesNothing",
     [](FileBlock& fb) {
       OpenDb(fb, true);
       Insert(fb, 'a');
       platform::ArmFault("a999999:29");  // counts every file call
       BTSyncFileBlock(fb);
       EXPECT_EQ(Error(), 0);
       EXPECT_EQ(platform::FaultCount(), 0u);
       platform::ArmFault("");
     }},
    {"SyncOfAJournaledFileblockSharedCommitsWhatWasWritten",
     [](FileBlock& fb) {
       BTCloseFileBlock(fb);
       BTReleaseIsam();
       IsamStationNumber = 1;
       ASSERT_EQ(BTInitIsam(2, IsamMinimalPool, 8), 8);
       OpenDb(fb, true, true);
       platform::ArmFault("a999999:29");
       BTSyncFileBlock(fb);
       EXPECT_EQ(Error(), 0);
       EXPECT_EQ(platform::FaultCount(), 0u) << "not locked: nothing";
       // Without the lock the sync made no file call at all. With it, the insert leaves written
       // files for the sync to commit, which the counter armed after the insert then sees.
       BTLockFileBlock(fb);
       ASSERT_EQ(Error(), 0);
       Insert(fb, 'a');
       platform::ArmFault("c999999:29");
       BTSyncFileBlock(fb);
       EXPECT_EQ(Error(), 0);
       EXPECT_GT(platform::FaultCount(), 0u) << "locked: the written files committed";
       platform::ArmFault("");
     }},
    {"StartClearsTheProgressProcedure",
     [](FileBlock& fb) {
       BTCloseFileBlock(fb);
       BTReleaseIsam();
       // Set before the start to show that it gets lost there: a procedure has to be installed
       // after BTInitIsam to have any effect.
       IsamProgressProc = NoProgress;
       EXPECT_EQ(BTInitIsam(0, IsamMinimalPool, 8), 8) << "8 normal buffers, none expanded";
       EXPECT_EQ(IsamProgressProc, nullptr);
     }},
    {"CreateReplacesNoFileblockThatHoldsRecords",
     [](FileBlock& fb) {
       Insert(fb, 'a');
       BTCloseFileBlock(fb);
       const std::string data = halbtest::ReadFile("DB.DAT"), index = halbtest::ReadFile("DB.IX");
       // Asks for one key where the existing fileblock has two, so the key count read at the end
       // tells which create made the files.
       BTCreateFileBlock("DB", kRecLen, 1, KeyDefs({10}).data());
       EXPECT_EQ(Error(), IsamErrDos);
       // IsamErrDos only says that the operating system's call failed; the reason is in
       // IsamDosCode.
       EXPECT_EQ(IsamDosCode, platform::kDosFileExists);
       EXPECT_EQ(halbtest::ReadFile("DB.DAT"), data);
       EXPECT_EQ(halbtest::ReadFile("DB.IX"), index);
       std::filesystem::resize_file("DB.DAT", 4);  // too short for a record
       BTCreateFileBlock("DB", kRecLen, 1, KeyDefs({10}).data());
       EXPECT_EQ(Error(), 0) << "made anew";
       OpenDb(fb, false);
       int32_t length = 0;
       uint16_t keys = 0;
       BTFileBlockLayout(fb, length, keys);
       EXPECT_EQ(keys, 1);
       EXPECT_EQ(BTLiveRecordCount(fb), 0);
     }},
    {"InsertRecordLeavesTheIndexes",
     [](FileBlock& fb) {
       Insert(fb, 'a');
       // Records and keys are kept separately: a caller has to add each key itself with
       // BTInsertKey.
       EXPECT_EQ(Locate(fb, kUnique, "a"), 0);
       EXPECT_EQ(Error(), IsamErrKeyNotFound);
     }},
    {"ReadOnlyRefusesChanges",
     [](FileBlock& fb) {
       Insert(fb, 'a');
       BTCloseFileBlock(fb);
       BTOpenFileBlock(fb, "DB", true, false, false, false);
       ASSERT_EQ(Error(), 0);
       int32_t n = 0;
       std::vector<uint8_t> r = Record('b');
       BTInsertRecord(fb, n, r.data());
       EXPECT_EQ(Error(), IsamErrDosReadOnlyOrShared);
       EXPECT_EQ(n, 0);
       // The buffer still holds 'b' from the refused insert, so finding 'a' in it proves that the
       // read filled it.
       BTReadRecord(fb, 1, r.data(), false);
       EXPECT_EQ(r, Record('a'));
     }},
    {"LockOfAFileblockNotSharedDoesNothing",
     [](FileBlock& fb) {
       platform::ArmFault("a999999:29");
       BTLockFileBlock(fb);
       EXPECT_EQ(Error(), 0);
       EXPECT_EQ(platform::FaultCount(), 0u);
       platform::ArmFault("");
     }},
    {"SharedChangesNeedTheLock",
     [](FileBlock& fb) {
       BTCloseFileBlock(fb);
       BTReleaseIsam();
       IsamStationNumber = 1;
       ASSERT_EQ(BTInitIsam(2, IsamMinimalPool, 8), 8);
       OpenDb(fb, false, true);
       int32_t n = 0;
       std::vector<uint8_t> r = Record('a');
       BTInsertRecord(fb, n, r.data());
       EXPECT_EQ(Error(), IsamErrNotLocked);
       BTLockFileBlock(fb);
       ASSERT_EQ(Error(), 0);
       EXPECT_EQ(Insert(fb, 'a'), 1);
       // Closing gives up the lock. The fileblock opened next starts unlocked, so the rewrite is
       // refused until noLockCheck is passed.
       BTCloseFileBlock(fb);
       OpenDb(fb, false, true);
       r = Record('b');
       BTRewriteRecord(fb, 1, r.data(), false);
       EXPECT_EQ(Error(), IsamErrNotLocked);
       BTRewriteRecord(fb, 1, r.data(), true);
       EXPECT_EQ(Error(), 0) << "noLockCheck";
       BTReadRecord(fb, 1, r.data(), true);
       EXPECT_EQ(r, Record('b'));
     }},
    {"RegenerateRebuildsTheKeysAndRemovesRepeats",
     [](FileBlock& fb) {
       // Records 1, 2 and 3 with the keys "a", "b" and "a". Key 1 is unique, so the rebuild drops
       // record 3 altogether and two live records remain.
       for (char c : {'a', 'b', 'a'}) Insert(fb, c);
       BTCloseFileBlock(fb);
       std::vector<IsamKeyDef> defs = KeyDefs({10, 10});
       defs[kDups - 1].AllowDuplicates = 1;
       BTRegenerateDefault("DB", kRecLen, 2, defs.data(), FillOf);
       ASSERT_EQ(Error(), 0);
       EXPECT_FALSE(std::filesystem::exists("DB.SAV")) << "deleted once copied";
       EXPECT_TRUE(std::filesystem::exists("DB.MSG")) << "the repeat reported";
       OpenDb(fb, false);
       EXPECT_EQ(BTLiveRecordCount(fb), 2);
       EXPECT_EQ(Locate(fb, kUnique, "a"), 1);
       EXPECT_EQ(Locate(fb, kDups, "b"), 2);
       BTCloseFileBlock(fb);
       // A procedure stops the rebuild by setting IsamSucceeded to false. The lambda captures
       // nothing, as it has to convert to a plain function pointer.
       IsamProgressProc = [](int16_t, int32_t, int32_t, const void*, uint16_t) {
         IsamSucceeded = false;
       };
       BTRegenerateDefault("DB", kRecLen, 2, defs.data(), FillOf);
       // The procedure is global and would stop later rebuilds as well. Clearing it leaves the
       // error of the rebuild in place.
       IsamProgressProc = nullptr;
       EXPECT_EQ(Error(), IsamErrProgressStopped);
     }},
    {"RegenerateFiltersIntoTheNewLength",
     [](FileBlock& fb) {
       for (char c : {'a', 'b', 'c'}) Insert(fb, c);
       BTCloseFileBlock(fb);
       std::vector<IsamKeyDef> defs = KeyDefs({10});
       BTRegenerateFileBlock("DB", 2 * kRecLen, 1, defs.data(), kRecLen, FillOf,
                             [](const void* old, void* made, uint16_t length) {
                               // The filter fills the new record from the old one and decides by
                               // its result whether the record is kept. The copy leaves the fill
                               // at byte 4, where FillOf looks for it.
                               std::copy_n(static_cast<const uint8_t*>(old), length,
                                           static_cast<uint8_t*>(made));
                               return static_cast<const char*>(old)[4] != 'b';
                             });
       ASSERT_EQ(Error(), 0);
       OpenDb(fb, false);
       int32_t length = 0;
       uint16_t keys = 0;
       BTFileBlockLayout(fb, length, keys);
       EXPECT_EQ(length, 2 * kRecLen);
       EXPECT_EQ(keys, 1);
       EXPECT_EQ(BTLiveRecordCount(fb), 2);
       EXPECT_EQ(Locate(fb, 1, "b"), 0) << "dropped";
       // Only that the key exists is checked, not its record number, since "b" was dropped before
       // it.
       EXPECT_NE(Locate(fb, 1, "c"), 0);
     }},
    {"RegenerateTakesASavedFileLeftBehindAsTheData",
     [](FileBlock& fb) {
       for (char c : {'a', 'b'}) Insert(fb, c);
       BTCloseFileBlock(fb);
       std::filesystem::rename("DB.DAT", "DB.SAV");  // as an interrupted rebuild leaves it
       std::filesystem::remove("DB.IX");
       std::vector<IsamKeyDef> defs = KeyDefs({10, 10});
       defs[kDups - 1].AllowDuplicates = 1;
       BTRegenerateDefault("DB", kRecLen, 2, defs.data(), FillOf);
       ASSERT_EQ(Error(), 0);
       EXPECT_FALSE(std::filesystem::exists("DB.SAV"));
       OpenDb(fb, false);
       EXPECT_EQ(BTLiveRecordCount(fb), 2);
       EXPECT_EQ(Locate(fb, kUnique, "b"), 2);
     }},
    {"CloseThatCannotUnlockKeepsTheFileblockAndTheLock",
     [](FileBlock& fb) {
       RestartOnNetwork(fb);
       OpenDb(fb, false, true);
       BTLockFileBlock(fb);
       ASSERT_EQ(Error(), 0);
       platform::ArmFault("l1+:33");  // every unlock refused
       // Remembers the handle, because a close normally clears it; here the same handle has to
       // remain.
       FileBlock kept = fb;
       BTCloseFileBlock(fb);
       platform::ArmFault("");
       EXPECT_EQ(Error(), IsamErrCloseUnlock);
       ASSERT_EQ(fb, kept) << "still open";
       // An insert into a shared fileblock succeeds only under the lock, so its success proves
       // that the failed close did not lose it.
       EXPECT_EQ(Insert(fb, 'a'), 1) << "the lock still held";
       BTCloseFileBlock(fb);
       EXPECT_EQ(Error(), 0) << "repeated";
       EXPECT_EQ(fb, nullptr);
     }},
    {"CloseThatCannotWriteClosesAllTheSame",
     [](FileBlock& fb) {
       Insert(fb, 'a');
       // Each write fails from the first on. Unlike a refused unlock, this does not keep the
       // fileblock open: the error is reported, but the handle is cleared and a second close is
       // not possible.
       platform::ArmFault("w1+:29");
       BTCloseFileBlock(fb);
       platform::ArmFault("");
       EXPECT_EQ(Error(), IsamErrCloseFailed);
       EXPECT_EQ(fb, nullptr);
       BTReleaseIsam();
       EXPECT_EQ(Error(), 0) << "no fileblock left to close";
       EXPECT_EQ(BTInitIsam(0, IsamMinimalPool, 8), 8);
     }},
    {"OpenOfAHeaderOfMoreThan100Keys",
     [](FileBlock& fb) {
       BTCloseFileBlock(fb);
       // Read after the close, so that the engine has finished with the file and won't write over
       // the patched header.
       std::string data = halbtest::ReadFile("DB.DAT");
       PutLittleEndian(data, kDataHeaderKeyCount, 101, 4);
       halbtest::WriteFile("DB.DAT", data);
       BTOpenFileBlock(fb, "DB", false, false, false, false);
       EXPECT_EQ(Error(), IsamErrHeaderTooManyKeys);
       EXPECT_EQ(fb, nullptr);
     }},
    {"OpenOfAPageSizeThatFitsNoKeyLength",
     [](FileBlock& fb) {
       BTCloseFileBlock(fb);
       const std::string index = halbtest::ReadFile("DB.IX");
       // For a length L the size is 62 * L + 564. The first case, 1185, leaves a remainder of 1;
       // the second, 2486, gives length 31, above the limit of 30; the third, 564, gives length 0.
       const struct {
         int32_t pageSize;
         int16_t error;
       } cases[] = {{kPageItems * 10 + kPageBase + 1, IsamErrPageSizeUneven},
                    {kPageItems * 31 + kPageBase, IsamErrPageSizeKeyLength},
                    {kPageBase, IsamErrPageSizeKeyLength}};
       for (const auto& c : cases) {
         // Every case patches a fresh copy of the intact index, so no case sees the change of the
         // one before.
         std::string patched = index;
         PutLittleEndian(patched, kKeyHeaderPageSize, uint32_t(c.pageSize), 4);
         halbtest::WriteFile("DB.IX", patched);
         BTOpenFileBlock(fb, "DB", false, false, false, false);
         EXPECT_EQ(Error(), c.error) << c.pageSize;
         EXPECT_EQ(fb, nullptr);
       }
     }},
    {"ReadOnlyOpenThatWouldWriteTheDia",
     [](FileBlock& fb) {
       RestartOnNetwork(fb);
       // The plain open of the fixture made no DB.DIA. A shared open would have to write one,
       // which contradicts opening read-only.
       ASSERT_FALSE(std::filesystem::exists("DB.DIA"));
       BTOpenFileBlock(fb, "DB", true, false, false, true);
       EXPECT_EQ(Error(), IsamErrReadOnlyDia);
       EXPECT_EQ(fb, nullptr);
       EXPECT_FALSE(std::filesystem::exists("DB.DIA"));
     }},
    {"OpenOfAJournalThatDoesNotFitIsLeftAsItIs",
     [](FileBlock& fb) {
       OpenDb(fb, true);
       BTCloseFileBlock(fb);
       std::string dia = halbtest::ReadFile("DB.DIA");
       ASSERT_EQ(dia.size(), 1u) << "idle";
       // The single byte of the idle journal stays at offset 0. The three writes lengthen the
       // string to 35 bytes, with zeros in the gap from 5 to 30.
       PutLittleEndian(dia, 1, kJournalHeaderRecord, 2);
       PutLittleEndian(dia, 3, 7, 2);  // the header of key 7 of a fileblock of 2 keys
       PutLittleEndian(dia, 31, uint32_t(-2), 4);
       halbtest::WriteFile("DB.DIA", dia);
       // Taken before the open, so that the comparisons below show that a refused rollback changed
       // none of the three files.
       const std::string data = halbtest::ReadFile("DB.DAT"), index = halbtest::ReadFile("DB.IX");
       BTOpenFileBlock(fb, "DB", false, false, true, false);
       EXPECT_EQ(Error(), IsamErrRollbackFailed);
       EXPECT_EQ(fb, nullptr);
       EXPECT_EQ(halbtest::ReadFile("DB.DIA"), dia);
       EXPECT_EQ(halbtest::ReadFile("DB.DAT"), data);
       EXPECT_EQ(halbtest::ReadFile("DB.IX"), index);
     }},
    {"ReadNoLockOpensForReadingAndReadsWithoutReadLocks",
     [](FileBlock& fb) {
       Insert(fb, 'a');
       BTCloseFileBlock(fb);
       BTOpenFileBlock(fb, "DB", false, true, false, false);
       ASSERT_EQ(Error(), 0);
       std::vector<uint8_t> r = Record('b');
       int32_t n = 0;
       BTInsertRecord(fb, n, r.data());
       EXPECT_EQ(Error(), IsamErrDosReadOnlyOrShared) << "opened for reading";
       EXPECT_EQ(n, 0);
       RestartOnNetwork(fb);
       BTOpenFileBlock(fb, "DB", false, true, false, true);
       ASSERT_EQ(Error(), 0);
       // Armed after the open, so that only the region calls of the read are counted. The
       // fileblock is shared on a network here, where a lock could matter.
       platform::ArmFault("r999999:29");  // counts the region calls
       BTReadRecord(fb, 1, r.data(), false);
       EXPECT_EQ(Error(), 0);
       EXPECT_EQ(platform::FaultCount(), 0u) << "no read lock";
       platform::ArmFault("");
       EXPECT_EQ(r, Record('a'));
     }},
    {"OpenThatCannotUnlockTheOpenByte",
     [](FileBlock& fb) {
       RestartOnNetwork(fb);
       // A first shared open and close, so that the open that is counted and the one that fails
       // both start from files already used in shared mode.
       OpenDb(fb, false, true);
       BTCloseFileBlock(fb);
       platform::ArmFault("l999999:33@DB.DIA");
       OpenDb(fb, false, true);
       const uint32_t unlock = platform::FaultCount();  // the open byte's, the last one
       BTCloseFileBlock(fb);
       platform::ArmFault("l" + std::to_string(unlock) + ":33@DB.DIA");
       BTOpenFileBlock(fb, "DB", false, false, false, true);
       EXPECT_EQ(Error(), IsamErrOpenUnlockFailed);
       EXPECT_EQ(fb, nullptr);
       platform::ArmFault("");
       // A normal open has to work afterwards: the failed one left nothing behind that blocks it.
       OpenDb(fb, false, true);
     }},
    {"OpenWithoutMemoryForItsHandle",
     [](FileBlock& fb) {
       BTCloseFileBlock(fb);
       {
         // The limit ends with the inner block, so the open after it has memory again and shows
         // that the failure did no lasting harm.
         FreeMemory none(0);
         BTOpenFileBlock(fb, "DB", false, false, false, false);
         EXPECT_EQ(Error(), IsamErrNoOpenMemory);
         EXPECT_EQ(fb, nullptr);
       }
       OpenDb(fb, false);
     }},
    {"SharedOpenWithoutMemoryForTheNetworkState",
     [](FileBlock& fb) {
       RestartOnNetwork(fb);
       const int32_t least = LeastMemoryForAnOpen(fb);
       {
         // Exactly enough for a plain open, which is tried first. The shared open gets its handle
         // too but finds nothing left for the network state, hence the different error.
         FreeMemory some(least);
         OpenDb(fb, false);
         BTCloseFileBlock(fb);
         BTOpenFileBlock(fb, "DB", false, false, false, true);
         EXPECT_EQ(Error(), IsamErrNoNetMemory);
         EXPECT_EQ(fb, nullptr);
       }
       OpenDb(fb, false, true);
     }},
};

// Runs one row per test. SetUp creates and opens "DB" on top of what EngineTest prepares, the row
// gets the handle by reference, and TearDown cleans up whatever state the row left.
class ContractTest : public EngineTest, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::vector<IsamKeyDef> defs = KeyDefs({10, 10});
    defs[kDups - 1].AllowDuplicates = 1;
    BTCreateFileBlock("DB", kRecLen, 2, defs.data());
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
    BTOpenFileBlock(fb_, "DB", false, false, false, false);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  void TearDown() override {
    // Disarmed first, since a row that ended early at a failed assertion may have left a fault
    // that would hit the close below.
    platform::ArmFault("");
    if (fb_ != nullptr) BTCloseFileBlock(fb_);
    EngineTest::TearDown();
    // The station is a global that outlives the test; without the reset, rows that never set it
    // would inherit the one of an earlier row.
    IsamStationNumber = 0;
  }
  FileBlock fb_ = nullptr;
};

TEST_P(ContractTest, Holds) {
  GetParam().run(fb_);
}

// Each row becomes a test of its own, named by its promise, so a failure shows the broken promise
// in the test's name and a single row can be run by a filter.
INSTANTIATE_TEST_SUITE_P(IsamHeader, ContractTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) {
                           return std::string(row.param.promise);
                         });

}  // namespace
