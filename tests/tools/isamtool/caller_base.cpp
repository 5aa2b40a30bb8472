/*
 * Builds caller databases with predictable contents and then takes single records or keys out of
 * them, so that tests know exactly what is inconsistent. The engine must be started before any
 * database is made or changed. Each helper that opens a fileblock closes it again at its end, and
 * engine errors are reported as test failures on the spot.
 */
#include "tests/tools/isamtool/caller_base.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "common/caller_rec.h"
#include "isam/isam.h"

namespace isamtool_test {
namespace {

constexpr int32_t kMinimalPool = IsamMinimalPool;

std::string Base(const std::string& folder) {
  return folder + "/USRSFIL";
}

FileBlock OpenBase(const std::string& folder) {
  FileBlock fb = nullptr;
  // A failure is only recorded here, since ASSERT cannot be used in a function that returns a
  // value; the callers stop on a null fileblock.
  BTOpenFileBlock(fb, Base(folder), false, false, false, false);
  EXPECT_TRUE(IsamSucceeded) << "BTOpenFileBlock " << IsamErrorNum;
  return fb;
}

// The number alone decides every field set here: 12 gives CALLER 00012, OHIO, 12 uploads, 2
// downloads and the year 1995.
CallerRec Caller(int n) {
  CallerRec rec;
  NewCallerRec(rec);
  char name[26];
  std::snprintf(name, sizeof name, "CALLER %05d", n);
  rec.Name.Set(name);
  rec.State.Set(n % 3 == 0 ? "OHIO" : "MAINE");
  rec.Uploads = static_cast<int16_t>(n % 17);
  rec.Downloads = static_cast<int16_t>(n % 5);
  rec.Logons = static_cast<int16_t>(n);
  rec.DateYear = static_cast<uint16_t>(1990 + n % 7);
  rec.Key = n;
  return rec;
}

CallerRec ReadCaller(FileBlock fb, int32_t record) {
  CallerRec rec;
  BTReadRecord(fb, record, &rec, true);
  EXPECT_TRUE(IsamSucceeded) << "BTReadRecord " << IsamErrorNum;
  return rec;
}

}  // namespace

void StartEngine() {
  static bool started = false;
  if (started) return;
  BTInitIsam(0, kMinimalPool, 0);
  // An engine that was already started elsewhere in the test program is as good as a start here.
  ASSERT_TRUE(IsamSucceeded || IsamErrorNum == IsamErrInitTwice) << "BTInitIsam " << IsamErrorNum;
  started = true;
}

void MakeCallerBase(const std::string& folder, int count) {
  IsamKeyDef defs[100] = {};
  for (int k = 0; k < CallerKeyCount; ++k)
    defs[k] = {CallerKeyDescs[k].KeyLength, CallerKeyDescs[k].AllowDuplicates};
  BTCreateFileBlock(Base(folder), CallerRecSize, CallerKeyCount, defs);
  ASSERT_TRUE(IsamSucceeded) << "BTCreateFileBlock " << IsamErrorNum;
  FileBlock fb = OpenBase(folder);
  ASSERT_NE(fb, nullptr);
  for (int i = 0; i < count; ++i) {
    // Visits the numbers out of order, each once unless count is a multiple of 7919: a count of 10
    // gives 0, 9, 8 and so on down to 1. The 64-bit product cannot overflow.
    CallerRec rec = Caller(static_cast<int>((int64_t{i} * 7919) % count));
    int32_t r = 0;
    // The record goes in first because its number, returned in r, is stored with each key.
    BTInsertRecord(fb, r, &rec);
    ASSERT_TRUE(IsamSucceeded) << "BTInsertRecord " << IsamErrorNum;
    for (int16_t k = 1; k <= CallerKeyCount; ++k) {
      BTInsertKey(fb, static_cast<uint16_t>(k), r, CallerKey(rec, k));
      ASSERT_TRUE(IsamSucceeded) << "BTInsertKey " << IsamErrorNum;
    }
  }
  BTCloseFileBlock(fb);
  ASSERT_TRUE(IsamSucceeded) << "BTCloseFileBlock " << IsamErrorNum;
}

void MakeEmptyBase(const std::string& base, int32_t recordLength,
                   const std::vector<std::pair<uint8_t, uint8_t>>& keys) {
  // Room for 100 keys, which the caller's list must not exceed; each pair is key length, then
  // whether duplicates are allowed.
  IsamKeyDef defs[100] = {};
  for (size_t k = 0; k < keys.size(); ++k) defs[k] = {keys[k].first, keys[k].second};
  BTCreateFileBlock(base, recordLength, static_cast<uint16_t>(keys.size()), defs);
  ASSERT_TRUE(IsamSucceeded) << "BTCreateFileBlock " << IsamErrorNum;
}

void EraseCaller(const std::string& folder, int32_t record, bool keys) {
  FileBlock fb = OpenBase(folder);
  ASSERT_NE(fb, nullptr);
  // Read before anything is erased, as the key texts are built from the record's contents.
  CallerRec rec = ReadCaller(fb, record);
  // Without `keys` the loop does not run, and the index keeps keys that lead to an erased record.
  for (int16_t k = 1; keys && k <= CallerKeyCount; ++k) {
    BTEraseKey(fb, static_cast<uint16_t>(k), record, CallerKey(rec, k));
    ASSERT_TRUE(IsamSucceeded) << "BTEraseKey " << IsamErrorNum;
  }
  BTEraseRecord(fb, record);
  ASSERT_TRUE(IsamSucceeded) << "BTEraseRecord " << IsamErrorNum;
  BTCloseFileBlock(fb);
}

// The record itself stays, so it is live but its key k is gone from the index.
void EraseCallerKey(const std::string& folder, int32_t record, int k) {
  FileBlock fb = OpenBase(folder);
  ASSERT_NE(fb, nullptr);
  CallerRec rec = ReadCaller(fb, record);
  BTEraseKey(fb, static_cast<uint16_t>(k), record, CallerKey(rec, static_cast<int16_t>(k)));
  ASSERT_TRUE(IsamSucceeded) << "BTEraseKey " << IsamErrorNum;
  BTCloseFileBlock(fb);
}

}  // namespace isamtool_test
