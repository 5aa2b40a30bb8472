/*
 * Runs a test in a folder of its own with a freshly started engine, and wraps the engine calls so
 * that a failure names the operation and its arguments. SetUp starts the engine, CreateAndOpen
 * makes the fileblock and opens it, and the key helpers then work through the shared handle fb_.
 * The helpers ending in Ok report a failure themselves; those ending in Error return the number
 * for the test to judge.
 */
#include "tests/isam/btree/btree_fixture.h"

#include <cstdio>

#include "isam/btree/btree.h"
#include "isam/dos/status.h"

namespace btree_test {

namespace {

std::string Call(const char* op, uint16_t k, int32_t r, const std::string& s) {
  return std::string(op) + "(key " + std::to_string(k) + ", record " + std::to_string(r) + ", \"" +
         s + "\")";
}

}  // namespace

std::string Num(int value, int width) {
  // Room for 15 characters and the terminator. The width is a minimum: 52 gives "0052", but 12345
  // at width 4 keeps its five digits and no longer sorts in number order.
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

void BtreeTest::SetUp() {
  folder_.emplace();
  current_.emplace(folder_->Path());
  poolCounts_ = BTInitIsam(0, kMinimalPool, 8);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
}

void BtreeTest::TearDown() {
  // Close() leaves fb_ null, so a test that closed the block itself does not close it twice here.
  if (fb_ != nullptr) BTCloseFileBlock(fb_);
  BTReleaseIsam();
  current_.reset();
  folder_.reset();
}

void BtreeTest::CreateAndOpen(std::vector<KeySpec> keys) {
  keys_ = std::move(keys);
  // The array bounds the key list at 100 definitions.
  IsamKeyDef defs[100] = {};
  for (size_t i = 0; i < keys_.size(); ++i)
    defs[i] = {uint8_t(keys_[i].length), uint8_t(keys_[i].duplicates ? 1 : 0)};
  BTCreateFileBlock(kBase, kRecordLength, uint16_t(keys_.size()), defs);
  ASSERT_TRUE(IsamSucceeded) << "create: " << IsamErrorNum;
  Open();
}

void BtreeTest::Open() {
  BTOpenFileBlock(fb_, kBase, false, false, false, false);
  ASSERT_TRUE(IsamSucceeded) << "open: " << IsamErrorNum;
}

void BtreeTest::Close() {
  BTCloseFileBlock(fb_);
  ASSERT_TRUE(IsamSucceeded) << "close: " << IsamErrorNum;
  fb_ = nullptr;
}

void BtreeTest::Sync() {
  BTSyncFileBlock(fb_);
  ASSERT_TRUE(IsamSucceeded) << "sync: " << IsamErrorNum;
}

IndexImage BtreeTest::Image() {
  // A closed block needs no sync; its file is read as it lies.
  if (fb_ != nullptr) Sync();
  IndexImage image(kIndexName, Lengths());
  EXPECT_TRUE(image.Loaded());
  return image;
}

std::vector<int> BtreeTest::Lengths() const {
  std::vector<int> lengths;
  for (const KeySpec& key : keys_) lengths.push_back(key.length);
  return lengths;
}

void BtreeTest::InsertOk(uint16_t k, int32_t r, const std::string& s) {
  BTInsertKey(fb_, k, r, s);
  EXPECT_TRUE(IsamSucceeded) << Call("insert", k, r, s) << ": " << IsamErrorNum;
}

void BtreeTest::EraseOk(uint16_t k, int32_t r, const std::string& s) {
  BTEraseKey(fb_, k, r, s);
  EXPECT_TRUE(IsamSucceeded) << Call("erase", k, r, s) << ": " << IsamErrorNum;
}

int32_t BtreeTest::LocateOk(uint16_t k, const std::string& s) {
  // The start value comes back if the call leaves r untouched.
  int32_t r = -12345;
  BTLocateKey(fb_, k, r, s);
  EXPECT_TRUE(IsamSucceeded) << Call("locate", k, 0, s) << ": " << IsamErrorNum;
  return r;
}

int16_t BtreeTest::InsertError(uint16_t k, int32_t r, const std::string& s) {
  BTInsertKey(fb_, k, r, s);
  return IsamSucceeded ? 0 : IsamErrorNum;
}

int16_t BtreeTest::EraseError(uint16_t k, int32_t r, const std::string& s) {
  BTEraseKey(fb_, k, r, s);
  return IsamSucceeded ? 0 : IsamErrorNum;
}

int16_t BtreeTest::LocateError(uint16_t k, const std::string& s, int32_t* r) {
  int32_t found = -12345;
  BTLocateKey(fb_, k, found, s);
  if (r != nullptr) *r = found;
  return IsamSucceeded ? 0 : IsamErrorNum;
}

std::vector<Entry> BtreeTest::Walk(uint16_t k, int16_t* end, size_t limit) {
  std::vector<Entry> entries;
  BTResetKeyPath(fb_, k);
  EXPECT_TRUE(IsamSucceeded) << "reset path: " << IsamErrorNum;
  std::string s;
  int32_t r = 0;
  while (entries.size() < limit) {
    // Clears the status before each step, so that the number read after the loop belongs to the
    // last step. A walk stopped by the limit reports 0.
    isam::ResetStatus();
    if (!isam::NextKey(fb_, k, s, r)) break;
    entries.push_back({s, r});
  }
  if (end != nullptr) *end = IsamSucceeded ? 0 : IsamErrorNum;
  return entries;
}

}  // namespace btree_test
