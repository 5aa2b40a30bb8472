// Damaged headers: the open fails with an engine error and reads or
// writes nothing outside its buffers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "isam/dos/error_numbers.h"
#include "tests/support/engine_fixture.h"

using namespace isam;

namespace {

class BadHeaderTest : public EngineTest {
 protected:
  // Each case on a fileblock of its own: a create never replaces one.
  void Create(std::vector<uint8_t> keys) {
    for (const char* file : {"BAD.DAT", "BAD.IX"}) std::remove(file);
    std::vector<IsamKeyDef> defs = KeyDefs(keys);
    BTCreateFileBlock("BAD", 40, static_cast<uint16_t>(keys.size()), defs.data());
    ASSERT_TRUE(IsamSucceeded);
  }
  int16_t OpenError() {
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, "BAD", false, false, false, false);
    if (fb != nullptr) BTCloseFileBlock(fb);
    return IsamErrorNum;
  }
};

TEST_F(BadHeaderTest, DataHeaderFields) {
  // A nonzero allocated also patches the record count at offset 8. The third case needs it: 8
  // records of 0x10000000 bytes come to 2^31, one more than an int32_t can hold.
  struct Case {
    size_t offset;
    int32_t value;
    int16_t error;
    int32_t allocated = 0;
  } cases[] = {
      {12, 20, kErrRecordTooShort},
      {12, -5, kErrRecordTooShort},
      {12, 0x10000000, kErrMustRebuild, 8},  // records past 32-bit positions
      {16, 101, kErrHeaderTooManyKeys},
      {8, -1, kErrMustRebuild},
      {4, 3, kErrMustRebuild},  // more free than allocated
      {0, 7, kErrMustRebuild},  // first free past the records
  };
  for (const Case& c : cases) {
    Create({});
    std::vector<uint8_t> dat = ReadBytes("BAD.DAT");
    PutInt32(dat, c.offset, c.value);
    if (c.allocated != 0) PutInt32(dat, 8, c.allocated);
    WriteBytes("BAD.DAT", dat);
    EXPECT_EQ(OpenError(), c.error) << c.offset << " " << c.value;
    EXPECT_EQ(ReadBytes("BAD.DAT"), dat);  // nothing written
  }
}

// A header that counts a few records too few: the next insert would
// write over a live record, so the open asks for the rebuild, which keeps
// every complete record. A piece of a record past the count is an append
// that never finished; a read-only open changes nothing and goes on.
TEST_F(BadHeaderTest, WholeRecordsPastTheCount) {
  constexpr int32_t kRecords = 12, kLength = 40;
  Create({6});
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, "BAD", false, false, false, false);
  uint8_t rec[kLength] = {};
  int32_t n = 0;
  for (int i = 1; i <= kRecords; ++i) {
    BTInsertRecord(fb, n, rec);
    BTInsertKey(fb, 1, n, "R" + std::to_string(i));
  }
  BTCloseFileBlock(fb);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  const std::vector<uint8_t> sound = ReadBytes("BAD.DAT");
  for (int32_t tooFew : {1, 3, 10}) {
    std::vector<uint8_t> dat = sound;
    PutInt32(dat, 8, kRecords - tooFew);
    WriteBytes("BAD.DAT", dat);
    EXPECT_EQ(OpenError(), kErrMustRebuild) << tooFew;
    EXPECT_EQ(ReadBytes("BAD.DAT"), dat) << tooFew;
    BTOpenFileBlock(fb, "BAD", true, false, false, false);
    EXPECT_TRUE(IsamSucceeded) << tooFew << ": read-only " << IsamErrorNum;
    if (fb != nullptr) BTCloseFileBlock(fb);
  }
  std::vector<uint8_t> torn = sound;
  torn.resize(torn.size() + kLength - 1, 0);  // record 13 but its last byte
  WriteBytes("BAD.DAT", torn);
  EXPECT_EQ(OpenError(), 0);
}

TEST_F(BadHeaderTest, FileShorterThanItsHeader) {
  Create({});
  WriteBytes("BAD.DAT", std::vector<uint8_t>(10, 0));
  EXPECT_EQ(OpenError(), kErrShortRead);
}

TEST_F(BadHeaderTest, KeyHeaderPageSizes) {
  // A valid page size is 62 * key length + 564. 6 divides evenly, as 6 - 564 = 62 * -9, and fails
  // on the length -9; 0 leaves a remainder and fails as uneven.
  struct Case {
    int32_t pageSize;
    int16_t error;
  } cases[] = {{62 * 10 + 565, kErrPageSizeUneven},
               {62 * 31 + 564, kErrPageSizeKeyLength},
               {62 * 0 + 564, kErrPageSizeKeyLength},
               {6, kErrPageSizeKeyLength},
               {0, kErrPageSizeUneven}};
  for (const Case& c : cases) {
    Create({10});
    std::vector<uint8_t> ix = ReadBytes("BAD.IX");
    PutInt32(ix, 12, c.pageSize);
    WriteBytes("BAD.IX", ix);
    EXPECT_EQ(OpenError(), c.error) << c.pageSize;
  }
}

TEST_F(BadHeaderTest, KeyHeaderNumbers) {
  Create({10});
  std::vector<uint8_t> ix = ReadBytes("BAD.IX");
  // A new key has no pages yet, so page 5 cannot be its root.
  PutInt32(ix, 16, 5);  // a root beyond the pages allocated
  WriteBytes("BAD.IX", ix);
  EXPECT_EQ(OpenError(), kErrMustRebuild);
}

TEST_F(BadHeaderTest, FreeChainLeavingTheFile) {
  Create({});
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, "BAD", false, false, false, false);
  uint8_t rec[40] = {};
  int32_t n = 0;
  for (int i = 0; i < 3; ++i) BTInsertRecord(fb, n, rec);
  BTEraseRecord(fb, 2);
  BTCloseFileBlock(fb);
  std::vector<uint8_t> dat = ReadBytes("BAD.DAT");
  // Only records 1 to 3 exist, so 99 leads out of the file, while the header's counts still agree
  // and let the open pass.
  PutInt32(dat, 2 * 40, 99);  // the link of the free record 2
  WriteBytes("BAD.DAT", dat);
  BTOpenFileBlock(fb, "BAD", false, false, false, false);
  ASSERT_TRUE(IsamSucceeded);
  BTInsertRecord(fb, n, rec);
  EXPECT_EQ(IsamErrorNum, kErrMustRebuild);
  EXPECT_EQ(BTLiveRecordCount(fb), 2);  // nothing taken
  BTCloseFileBlock(fb);
}

}  // namespace
