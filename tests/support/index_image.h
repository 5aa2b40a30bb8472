// The index file as the host reads it: rows of every key's pages, the key
// headers in row 0, pages packed at L + 9 bytes per item. Decoded here
// independently of the engine, so that the tests compare its pages with
// the layout itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace btree_test {

constexpr uint32_t kKeyHeaderBytes = 26;
constexpr uint32_t kPageHeaderBytes = 6;
constexpr uint32_t kItemFixedBytes = 9;  // record, child, length byte
constexpr uint16_t kPageCapacity = 62;
constexpr uint16_t kPageMinimum = 31;
constexpr int32_t kEndOfChain = -1;

// A page slot: the page header, 62 items of L + 9 bytes, and the room the
// layout leaves after them.
constexpr int32_t kPageSlotFixed = 564;
constexpr int32_t PageSizeOf(int keyLength) {
  return kPageCapacity * keyLength + kPageSlotFixed;
}
// The key length L of a page size.
constexpr uint8_t KeyLengthOf(int32_t pageSize) {
  return static_cast<uint8_t>((pageSize - kPageSlotFixed) / kPageCapacity);
}

struct KeyHeader {
  int32_t firstFree;
  int32_t freeCount;
  int32_t allocated;
  int32_t pageSize;
  int32_t root;
  uint8_t duplicates;
  uint8_t reserved;
  int32_t entries;
};

struct Item {
  int32_t record;
  int32_t child;
  uint8_t lengthByte;
  std::string key;  // the first min(length byte, L) characters
};

struct Page {
  uint16_t count;
  int32_t leftmost;
  std::vector<Item> items;  // only the items that fit in the page slot
};

class IndexImage {
 public:
  // Reads the whole file; keyLengths[k - 1] is key k's length.
  IndexImage(const std::string& fileName, std::vector<int> keyLengths);
  // The file's bytes as given, with no file to save them to.
  IndexImage(std::vector<uint8_t> bytes, std::vector<int> keyLengths);

  bool Loaded() const { return loaded_; }
  size_t Size() const { return bytes_.size(); }
  int KeyCount() const { return static_cast<int>(lengths_.size()); }
  int KeyLength(int k) const { return lengths_[k - 1]; }
  int32_t RowSize() const;
  int32_t SlotOffset(int k) const;
  int64_t PageOffset(int k, int32_t page) const;
  bool PageInFile(int k, int32_t page) const;

  KeyHeader Header(int k) const;
  Page ReadPage(int k, int32_t page) const;
  // A free page's first four bytes: the next page of the chain.
  int32_t Link(int k, int32_t page) const;

  int32_t Int32At(int64_t offset) const;
  uint8_t ByteAt(int64_t offset) const { return bytes_[offset]; }
  void PutInt32(int64_t offset, int32_t value);
  void PutWord(int64_t offset, uint16_t value);
  void PutByte(int64_t offset, uint8_t value) { bytes_[offset] = value; }
  bool Save() const;

 private:
  std::string name_;
  std::vector<int> lengths_;
  std::vector<uint8_t> bytes_;
  bool loaded_ = false;
};

// The ordered contents of one key, as (string, record number) pairs.
struct Entry {
  std::string key;
  int32_t record;
  bool operator==(const Entry&) const = default;
};

// What a walk of key k's tree in the file found.
struct TreeScan {
  std::vector<Entry> entries;  // in tree order
  int depth = 0;               // levels; 0 for an empty tree
  std::vector<std::string> faults;
};

// Checks key k's tree and free chain as they stand in the file: pages
// inside 1..allocated and visited once, items ascending by the key order
// (record numbers only with duplicates), every leaf at one depth, 31..62
// items in every page but the root, children only in inner pages, length
// bytes within L, the header's page size and entry count, and every page
// of 1..allocated either in the tree or on the free chain, whose length is
// the free count.
TreeScan ScanKey(const IndexImage& image, int k, bool duplicates);

// Row 0 and the rows of pages: the file holds exactly rows 0..the highest
// page number any key has allocated.
std::vector<std::string> CheckRows(const IndexImage& image);

}  // namespace btree_test
