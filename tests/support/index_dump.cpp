/*
 * Collects one key's header fields and entries from the bytes of an index file. DumpIndex copies
 * the header, then a recursive walk from the root appends to the same dump, each entry after what
 * sorts below it. The first fault ends the walk, and the entries found until then stay in the
 * dump.
 */
#include "tests/support/index_dump.h"

#include "tests/support/index_image.h"

using namespace btree_test;

namespace {

constexpr int kMaxDepth = 8;

struct Walk {
  const IndexImage& image;
  int key;
  IndexDump& dump;

  void Visit(int32_t page, int depth);
  // Page 0 means no child, so a leaf ends here, and so does an empty tree whose root is 0.
  void Child(int32_t page, int depth) {
    if (page != 0) Visit(page, depth + 1);
  }
};

void Walk::Visit(int32_t page, int depth) {
  if (!dump.fault.empty()) return;
  // The depth limit also ends a walk through pages that point back to each other.
  if (depth > kMaxDepth || !image.PageInFile(key, page)) {
    dump.fault = "page " + std::to_string(page) + " out of the file or too deep";
    return;
  }
  Page p = image.ReadPage(key, page);
  if (p.count == 0 || p.count > kPageCapacity) {
    dump.fault = "page " + std::to_string(page) + " has a bad item count";
    return;
  }
  Child(p.leftmost, depth);
  for (const Item& item : p.items) {
    if (item.lengthByte > image.KeyLength(key)) {
      dump.fault = "key longer than the key length in page " + std::to_string(page);
      return;
    }
    dump.entries.push_back({item.key, item.record});
    Child(item.child, depth);
  }
}

std::vector<int> Lengths(const std::vector<uint8_t>& keyLengths) {
  return std::vector<int>(keyLengths.begin(), keyLengths.end());
}

}  // namespace

size_t IndexRowSize(const std::vector<uint8_t>& keyLengths) {
  // The row size follows from the key lengths alone, so the image needs no bytes.
  return static_cast<size_t>(IndexImage(std::vector<uint8_t>{}, Lengths(keyLengths)).RowSize());
}

IndexDump DumpIndex(const std::vector<uint8_t>& file, const std::vector<uint8_t>& keyLengths,
                    int key) {
  IndexDump dump;
  IndexImage image(file, Lengths(keyLengths));
  if (image.SlotOffset(key) + kKeyHeaderBytes > file.size()) {
    dump.fault = "no header for key " + std::to_string(key);
    return dump;
  }
  KeyHeader h = image.Header(key);
  dump.firstFree = h.firstFree;
  dump.freeCount = h.freeCount;
  dump.allocated = h.allocated;
  dump.pageSize = h.pageSize;
  dump.root = h.root;
  dump.duplicates = h.duplicates;
  dump.entryCount = h.entries;
  Walk walk{image, key, dump};
  walk.Child(dump.root, 0);
  return dump;
}
