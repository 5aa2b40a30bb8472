// A fresh folder and engine per test, a fileblock "T" made from a list of
// key definitions, and helpers that name the failing call.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "isam/isam.h"
#include "tests/support/index_image.h"
#include "tests/support/scratch_folder.h"

namespace btree_test {

constexpr int32_t kMinimalPool = IsamMinimalPool;
constexpr int32_t kRecordLength = 32;
constexpr const char* kBase = "T";
constexpr const char* kIndexName = "T.IX";
constexpr const char* kDataName = "T.DAT";

constexpr int16_t kMustRebuild = IsamErrMustRebuild;
constexpr int16_t kShortRead = IsamErrShortRead;
constexpr int16_t kPageSizeKeyLength = IsamErrPageSizeKeyLength;
constexpr int16_t kPageSizeUneven = IsamErrPageSizeUneven;
constexpr int16_t kKeyTooLong = IsamErrKeyTooLong;
constexpr int16_t kBadKeyNumber = IsamErrBadKeyNumber;
constexpr int16_t kKeyNotFound = IsamErrKeyNotFound;
constexpr int16_t kEraseNotFound = IsamErrEraseKeyNotFound;
constexpr int16_t kDuplicateKey = IsamErrDuplicateKey;
constexpr int16_t kNoMoreKeys = IsamErrNoMoreKeys;
constexpr int16_t kPathLost = IsamErrPathLost;

struct KeySpec {
  int length;
  bool duplicates;
};

class BtreeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // Creates T with the keys and opens it.
  void CreateAndOpen(std::vector<KeySpec> keys);
  void Open();
  void Close();
  void Sync();
  // Flushes (sync) and reads the index file.
  IndexImage Image();

  void InsertOk(uint16_t k, int32_t r, const std::string& s);
  void EraseOk(uint16_t k, int32_t r, const std::string& s);
  int32_t LocateOk(uint16_t k, const std::string& s);
  // The error number of the call, 0 when it succeeded.
  int16_t InsertError(uint16_t k, int32_t r, const std::string& s);
  int16_t EraseError(uint16_t k, int32_t r, const std::string& s);
  int16_t LocateError(uint16_t k, const std::string& s, int32_t* r = nullptr);
  // Every entry from the smallest by the next-key step; *end gets the
  // error number that ended the walk.
  std::vector<Entry> Walk(uint16_t k, int16_t* end = nullptr, size_t limit = 1000000);

  std::vector<int> Lengths() const;

  FileBlock fb_ = nullptr;
  std::vector<KeySpec> keys_;
  int32_t poolCounts_ = 0;

 private:
  std::optional<halbtest::ScratchFolder> folder_;
  std::optional<halbtest::CurrentFolder> current_;
};

// A decimal number of fixed width, so that string order is number order.
std::string Num(int value, int width = 4);

}  // namespace btree_test
