/*
 * Builds a small two-key fileblock and a fixed list of operations on it, so that a test can put
 * the files back to the state before any one operation and run that operation alone. The record
 * numbers in the list hold only on the baseline and in list order, since each step relies on what
 * the earlier ones erased or inserted. Whether an operation is journaled depends on how the caller
 * opened the fileblock.
 */
#include "tests/isam/journal/journal_workload.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace journal_test {
namespace {

constexpr int kBaselineRecords = 150;

std::string Key1(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "A%05d", i);
  return text;
}

std::string Key2(int i) {
  return "G" + std::to_string(i % 7);
}

// A file that cannot be opened reads as an empty vector, which is how a missing DIA file is saved.
std::vector<uint8_t> Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void CreateBaseline() {
  std::vector<IsamKeyDef> defs(100, IsamKeyDef{0, 0});
  defs[0] = IsamKeyDef{8, 0};
  defs[1] = IsamKeyDef{3, 1};
  BTCreateFileBlock(kName, kRecordLength, 2, defs.data());
  FileBlock fb = nullptr;
  BTOpenFileBlock(fb, kName, false, false, false, false);
  uint8_t record[kRecordLength] = {};
  for (int i = 1; i <= kBaselineRecords; ++i) {
    // The first four bytes stay zero for the status; 150 fits in a byte, so each record gets its
    // own fill.
    std::memset(record + 4, i, kRecordLength - 4);
    int32_t n = 0;
    BTInsertRecord(fb, n, record);
    BTInsertKey(fb, 1, n, Key1(i * 4));  // room between the keys
    BTInsertKey(fb, 2, n, Key2(i));
  }
  // Erases records 1, 51 and 101 but leaves their key entries in both trees.
  for (int i = 1; i <= kBaselineRecords; i += 50) BTEraseRecord(fb, i);  // a data free chain
  BTCloseFileBlock(fb);
}

std::vector<Op> Sequence() {
  std::vector<Op> ops;
  int32_t next = kBaselineRecords + 1;
  // Records: erased ones are taken back, new ones extend the file.
  ops.push_back({OpKind::kEraseRecord, 5, 0, "", 0});
  ops.push_back({OpKind::kInsertRecord, 0, 0, "", 0xA1});
  ops.push_back({OpKind::kInsertRecord, 0, 0, "", 0xA2});
  // Keys into one leaf until it is full: it shifts into a sibling, then
  // splits.
  for (int i = 0; i < 40; ++i) {
    // Gives A00201a, A00202a, A00203a, A00201b and so on up to A00201n: 40 distinct keys that all
    // sort between the baseline's A00200 and A00204.
    ops.push_back({OpKind::kInsertKey, next + i, 1, Key1(201 + (i % 3)) + char('a' + i / 3), 0});
  }
  ops.push_back({OpKind::kInsertKey, next, 2, "G3", 0});
  ops.push_back({OpKind::kInsertKey, next, 2, "G3", 0});  // refused: 10230
  ops.push_back({OpKind::kEraseKey, 7, 1, "NOSUCH", 0});  // refused: 10220
  // Erases in one region: borrowing from a sibling, then merges.
  for (int i = 60; i < 110; ++i) {
    // Baseline record i carries Key1(i * 4), so this removes the neighbouring keys A00240 to
    // A00436.
    ops.push_back({OpKind::kEraseKey, i, 1, Key1(i * 4), 0});
  }
  for (int i = 20; i < 60; i += 3) ops.push_back({OpKind::kEraseKey, i, 2, Key2(i), 0});
  ops.push_back({OpKind::kEraseRecord, 33, 0, "", 0});
  // The free chain runs out: the last insert writes past the last record.
  for (uint8_t fill : {0xA3, 0xA4, 0xA5, 0xA6})
    ops.push_back({OpKind::kInsertRecord, 0, 0, "", fill});
  return ops;
}

void RunOp(FileBlock fb, const Op& op) {
  uint8_t record[kRecordLength] = {};
  int32_t n = 0;
  switch (op.kind) {
    case OpKind::kInsertRecord:
      std::memset(record + 4, op.fill, kRecordLength - 4);
      BTInsertRecord(fb, n, record);
      break;
    case OpKind::kEraseRecord:
      BTEraseRecord(fb, op.record);
      break;
    case OpKind::kInsertKey:
      BTInsertKey(fb, op.key, op.record, op.text);
      break;
    case OpKind::kEraseKey:
      BTEraseKey(fb, op.key, op.record, op.text);
      break;
  }
}

Files SaveFiles() {
  return Files{Read(std::string(kName) + ".DAT"), Read(std::string(kName) + ".IX"),
               Read(std::string(kName) + ".DIA")};
}

void RestoreFiles(const Files& files) {
  Write(std::string(kName) + ".DAT", files.dat);
  Write(std::string(kName) + ".IX", files.ix);
  std::string dia = std::string(kName) + ".DIA";
  // Empty stands for no DIA file, so one left by an interrupted run is removed and cannot be
  // replayed onto the restored files.
  if (files.dia.empty()) {
    std::filesystem::remove(dia);
  } else {
    Write(dia, files.dia);
  }
}

// Needs one more state than operations, as states[i + 1] is the state after operation i. Index 0
// can mean none because the sequence starts with a record erase.
size_t FirstSplittingInsert(const std::vector<Op>& ops, const std::vector<State>& states) {
  for (size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].kind == OpKind::kInsertKey &&
        states[i + 1].image.keys[0].pages.size() > states[i].image.keys[0].pages.size()) {
      return i;
    }
  }
  return 0;
}

}  // namespace journal_test
