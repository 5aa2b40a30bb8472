// A fileblock and a sequence of journaled record and key operations over
// it, for the tests that interrupt each operation in turn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isam/isam.h"
#include "tests/support/fileblock_image.h"

namespace journal_test {

constexpr int32_t kRecordLength = 40;
constexpr const char* kName = "CRASH";

enum class OpKind { kInsertRecord, kEraseRecord, kInsertKey, kEraseKey };

struct Op {
  OpKind kind;
  int32_t record;  // the record to erase, or the key entry's record
  uint16_t key;
  std::string text;
  uint8_t fill;  // the inserted record's bytes after its status
};

// Creates the fileblock (key 1: 8 characters, unique; key 2: 3
// characters, duplicates) and fills it without the journal: two-level
// trees with room for splits, shifts and merges.
void CreateBaseline();
// The sequence; record numbers of inserts follow from the baseline.
std::vector<Op> Sequence();
// Runs one operation on an open fileblock; IsamErrorNum tells the outcome.
void RunOp(FileBlock fb, const Op& op);

// The three files of the fileblock, saved and put back.
struct Files {
  std::vector<uint8_t> dat, ix, dia;
};
Files SaveFiles();
void RestoreFiles(const Files& files);

// The files and what they hold before an operation of the sequence (and
// after its last).
struct State {
  Files files;
  FileBlockImage image;
};
// The first key insert of the sequence that splits a page of key 1; 0
// when none does.
size_t FirstSplittingInsert(const std::vector<Op>& ops, const std::vector<State>& states);

}  // namespace journal_test
