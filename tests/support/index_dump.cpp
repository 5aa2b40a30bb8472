#include "tests/support/index_dump.h"

namespace {

constexpr size_t kPageHeader = 6;
constexpr size_t kItemFixed = 9;  // record number, child, length byte
constexpr size_t kItemsPerPage = 62;
constexpr size_t kPageFixed = 564;
constexpr int kMaxDepth = 8;

int32_t Int32(const std::vector<uint8_t>& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return static_cast<int32_t>(uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 |
                              uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24);
}

struct Walk {
  const std::vector<uint8_t>& file;
  size_t rowSize;
  size_t slot;
  size_t keyLength;
  IndexDump& dump;

  void Page(int32_t page, int depth);
  void Child(int32_t page, int depth) {
    if (page != 0) Page(page, depth + 1);
  }
};

void Walk::Page(int32_t page, int depth) {
  size_t at = static_cast<size_t>(page) * rowSize + slot;
  if (!dump.fault.empty()) return;
  if (depth > kMaxDepth || page < 0 || at + kPageHeader > file.size()) {
    dump.fault = "page " + std::to_string(page) + " out of the file or too deep";
    return;
  }
  size_t count = size_t{file[at]} | size_t{file[at + 1]} << 8;
  if (count == 0 || count > kItemsPerPage ||
      at + kPageHeader + count * (keyLength + kItemFixed) > file.size()) {
    dump.fault = "page " + std::to_string(page) + " has a bad item count";
    return;
  }
  Child(Int32(file, at + 2), depth);
  for (size_t i = 0; i < count; ++i) {
    size_t item = at + kPageHeader + i * (keyLength + kItemFixed);
    size_t length = file[item + 8];
    if (length > keyLength) {
      dump.fault = "key longer than the key length in page " + std::to_string(page);
      return;
    }
    const char* text = reinterpret_cast<const char*>(&file[item + 9]);
    dump.entries.push_back({std::string(text, length), Int32(file, item)});
    Child(Int32(file, item + 4), depth);
  }
}

}  // namespace

size_t IndexRowSize(const std::vector<uint8_t>& keyLengths) {
  size_t row = 0;
  for (uint8_t length : keyLengths) row += kItemsPerPage * length + kPageFixed;
  return row;
}

IndexDump DumpIndex(const std::vector<uint8_t>& file, const std::vector<uint8_t>& keyLengths,
                    int key) {
  IndexDump dump;
  size_t slot = 0;
  for (int k = 1; k < key; ++k) slot += kItemsPerPage * keyLengths[k - 1] + kPageFixed;
  if (slot + 26 > file.size()) {
    dump.fault = "no header for key " + std::to_string(key);
    return dump;
  }
  dump.firstFree = Int32(file, slot);
  dump.freeCount = Int32(file, slot + 4);
  dump.allocated = Int32(file, slot + 8);
  dump.pageSize = Int32(file, slot + 12);
  dump.root = Int32(file, slot + 16);
  dump.duplicates = file[slot + 20];
  dump.entryCount = Int32(file, slot + 22);
  Walk walk{file, IndexRowSize(keyLengths), slot, keyLengths[key - 1], dump};
  walk.Child(dump.root, 0);
  return dump;
}
