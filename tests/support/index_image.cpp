/*
 * Decodes an index file held in memory and checks the trees and free chains in it. IndexImage
 * turns key and page numbers into byte offsets and reads or patches the bytes there, mostly
 * without bounds checks, so callers test PageInFile first. ScanKey walks one key's tree, then its
 * free chain, with one shared set of visited pages, and gathers faults instead of stopping at the
 * first. CheckRows looks at what the keys share: row 0 and the file's size.
 */
#include "tests/support/index_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace btree_test {

namespace {

// The header is packed: the two single bytes at 20 and 21 put the entry count at 22, which no
// 4-byte alignment would allow, and it ends at byte 26.
constexpr uint32_t kHeaderFirstFree = 0;
constexpr uint32_t kHeaderFreeCount = 4;
constexpr uint32_t kHeaderAllocated = 8;
constexpr uint32_t kHeaderPageSize = 12;
constexpr uint32_t kHeaderRoot = 16;
constexpr uint32_t kHeaderDuplicates = 20;
constexpr uint32_t kHeaderReserved = 21;
constexpr uint32_t kHeaderEntries = 22;
constexpr uint32_t kPageCount = 0;
constexpr uint32_t kPageLeftmost = 2;
constexpr uint32_t kItemRecord = 0;
constexpr uint32_t kItemChild = 4;
// The length byte; the characters start one byte later.
constexpr uint32_t kItemKey = 8;
constexpr int kMaxDepth = 8;

std::string Where(int k, int32_t page) {
  return "key " + std::to_string(k) + " page " + std::to_string(page) + ": ";
}

// The key order: unsigned bytes, then length; record numbers (signed) only
// where the key allows duplicates.
bool Before(const Entry& a, const Entry& b, bool duplicates) {
  if (a.key != b.key) return a.key < b.key;  // char_traits<char> compares unsigned
  // Without duplicates, equal keys are before each other in neither direction, so CheckOrder
  // reports them.
  return duplicates && a.record < b.record;
}

struct Walker {
  const IndexImage& image;
  int k;
  bool duplicates;
  int32_t allocated;
  TreeScan& scan;
  // Filled by the tree walk and then by CheckFreeChain, so a page in both is noticed. Only pages
  // within 1..allocated get in, which lets the final size be compared with `allocated`.
  std::set<int32_t> seen;
  int leafDepth = -1;

  void Fault(int32_t page, const std::string& text) {
    scan.faults.push_back(Where(k, page) + text);
  }

  bool Enter(int32_t page) {
    if (page < 1 || page > allocated || !image.PageInFile(k, page)) {
      Fault(page, "outside 1.." + std::to_string(allocated));
      return false;
    }
    if (!seen.insert(page).second) {
      Fault(page, "reached twice");
      return false;
    }
    return true;
  }

  void CheckShape(int32_t page, const Page& p, bool root) {
    if (p.count > kPageCapacity) Fault(page, "count " + std::to_string(p.count));
    if (root && p.count == 0) Fault(page, "empty root");
    if (!root && p.count < kPageMinimum) Fault(page, "only " + std::to_string(p.count) + " items");
    // The leftmost child decides what the page is, and each item must then agree: no child in a
    // leaf, a child in an inner page.
    bool leaf = p.leftmost == 0;
    for (const Item& item : p.items) {
      if (item.lengthByte > image.KeyLength(k))
        Fault(page, "length byte " + std::to_string(item.lengthByte));
      if ((item.child == 0) != leaf) Fault(page, "children in a leaf or missing in an inner page");
    }
  }

  void Visit(int32_t page, int level) {
    if (level > kMaxDepth) {
      Fault(page, "deeper than 8 levels");
      return;
    }
    if (!Enter(page)) return;
    Page p = image.ReadPage(k, page);
    CheckShape(page, p, level == 1);
    if (p.leftmost == 0) {
      // The first leaf reached sets the depth that the later ones must share.
      if (leafDepth < 0) leafDepth = level;
      if (leafDepth != level) Fault(page, "leaf at level " + std::to_string(level));
    } else {
      Visit(p.leftmost, level + 1);
    }
    for (const Item& item : p.items) {
      // Added after the leftmost subtree or the previous item's child and before its own child,
      // which gives the tree order that CheckOrder relies on.
      scan.entries.push_back({item.key, item.record});
      if (item.child != 0) Visit(item.child, level + 1);
    }
  }

  void CheckOrder() {
    for (size_t i = 1; i < scan.entries.size(); ++i)
      if (!Before(scan.entries[i - 1], scan.entries[i], duplicates)) {
        scan.faults.push_back("key " + std::to_string(k) + ": entry " + std::to_string(i) +
                              " out of order");
        return;
      }
  }

  void CheckFreeChain(const KeyHeader& h) {
    int32_t length = 0;
    // The page is checked before Link reads from it, and a page already in `seen` ends the loop,
    // so a circular chain cannot run forever.
    for (int32_t page = h.firstFree; page != kEndOfChain; page = image.Link(k, page)) {
      if (page < 1 || page > allocated || !image.PageInFile(k, page)) {
        Fault(page, "free chain leaves 1.." + std::to_string(allocated));
        return;
      }
      if (!seen.insert(page).second) {
        Fault(page, "on the free chain and in the tree, or twice on the chain");
        return;
      }
      ++length;
    }
    if (length != h.freeCount)
      Fault(0, "free chain of " + std::to_string(length) + ", free count " +
                   std::to_string(h.freeCount));
    // The pages in `seen` are distinct, so 3 in the tree and 2 on the chain account for an
    // `allocated` of 5; a smaller sum means that some page is in neither.
    if (static_cast<int32_t>(seen.size()) != allocated)
      Fault(0, std::to_string(seen.size()) + " pages in tree and chain, allocated " +
                   std::to_string(allocated));
  }
};

}  // namespace

IndexImage::IndexImage(const std::string& fileName, std::vector<int> keyLengths)
    : name_(fileName), lengths_(std::move(keyLengths)) {
  std::ifstream in(fileName, std::ios::binary);
  // The image stays without bytes and Loaded() stays false, so a caller can tell before reading
  // any header.
  if (!in) return;
  bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  loaded_ = true;
}

IndexImage::IndexImage(std::vector<uint8_t> bytes, std::vector<int> keyLengths)
    : lengths_(std::move(keyLengths)), bytes_(std::move(bytes)), loaded_(true) {}

int32_t IndexImage::RowSize() const {
  // The slot after the last key would start where the row ends.
  return SlotOffset(KeyCount() + 1);
}

int32_t IndexImage::SlotOffset(int k) const {
  int32_t offset = 0;
  // With key lengths 10 and 4 the slots are 1184 and 812 bytes wide: key 2 starts at 1184 and the
  // row is 1996 bytes long.
  for (int i = 1; i < k; ++i) offset += PageSizeOf(lengths_[i - 1]);
  return offset;
}

int64_t IndexImage::PageOffset(int k, int32_t page) const {
  // Row 0 holds the key headers, so page n lies in row n: page 3 of key 2 in that example is at 3
  // * 1996 + 1184 = 7172. The product is taken in 64 bits, as it can outgrow an int32_t.
  return static_cast<int64_t>(page) * RowSize() + SlotOffset(k);
}

bool IndexImage::PageInFile(int k, int32_t page) const {
  // The whole slot must be there, not just its start, since ReadPage may read all 62 items.
  return page >= 1 && PageOffset(k, page) + PageSizeOf(KeyLength(k)) <= int64_t(bytes_.size());
}

int32_t IndexImage::Int32At(int64_t offset) const {
  uint32_t v = 0;
  // Lowest byte first in the file, so the loop starts at the highest: 01 02 00 00 gives 513. The
  // caller must make sure that all four bytes exist.
  for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[offset + i];
  return static_cast<int32_t>(v);
}

void IndexImage::PutInt32(int64_t offset, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(uint32_t(value) >> (8 * i));
}

void IndexImage::PutWord(int64_t offset, uint16_t value) {
  bytes_[offset] = static_cast<uint8_t>(value);
  bytes_[offset + 1] = static_cast<uint8_t>(value >> 8);
}

bool IndexImage::Save() const {
  std::ofstream out(name_, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(bytes_.size()));
  return bool(out);
}

KeyHeader IndexImage::Header(int k) const {
  int64_t at = SlotOffset(k);
  return KeyHeader{Int32At(at + kHeaderFirstFree), Int32At(at + kHeaderFreeCount),
                   Int32At(at + kHeaderAllocated), Int32At(at + kHeaderPageSize),
                   Int32At(at + kHeaderRoot),      bytes_[at + kHeaderDuplicates],
                   bytes_[at + kHeaderReserved],   Int32At(at + kHeaderEntries)};
}

Page IndexImage::ReadPage(int k, int32_t page) const {
  int64_t at = PageOffset(k, page);
  int L = KeyLength(k);
  Page p;
  p.count = static_cast<uint16_t>(bytes_[at + kPageCount] | bytes_[at + kPageCount + 1] << 8);
  p.leftmost = Int32At(at + kPageLeftmost);
  // A bad count must not lead past the slot: for L = 10, 6 + 62 * 19 = 1184 bytes is the whole
  // page. p.count keeps the stored value, so that the checks can report it.
  uint16_t shown = std::min<uint16_t>(p.count, kPageCapacity);
  for (uint16_t i = 0; i < shown; ++i) {
    int64_t item = at + kPageHeaderBytes + int64_t(i) * (L + kItemFixedBytes);
    uint8_t length = bytes_[item + kItemKey];
    // The text is cut at L to stay inside the item, while lengthByte keeps what the file says.
    std::string key(reinterpret_cast<const char*>(&bytes_[item + kItemKey + 1]),
                    std::min<int>(length, L));
    p.items.push_back({Int32At(item + kItemRecord), Int32At(item + kItemChild), length, key});
  }
  return p;
}

int32_t IndexImage::Link(int k, int32_t page) const {
  return Int32At(PageOffset(k, page));
}

TreeScan ScanKey(const IndexImage& image, int k, bool duplicates) {
  TreeScan scan;
  KeyHeader h = image.Header(k);
  Walker walker{image, k, duplicates, h.allocated, scan, {}, -1};
  if (h.pageSize != PageSizeOf(image.KeyLength(k)))
    walker.Fault(0, "page size " + std::to_string(h.pageSize));
  if (h.duplicates != (duplicates ? 1 : 0)) walker.Fault(0, "duplicates byte");
  if (h.root != 0) walker.Visit(h.root, 1);
  // An empty tree leaves leafDepth at -1, which becomes depth 0.
  scan.depth = std::max(walker.leafDepth, 0);
  walker.CheckOrder();
  if (h.entries != static_cast<int32_t>(scan.entries.size()))
    walker.Fault(0, "entry count " + std::to_string(h.entries) + ", tree holds " +
                        std::to_string(scan.entries.size()));
  // Must follow the tree walk: it counts the tree's pages in `seen` as well as its own.
  walker.CheckFreeChain(h);
  return scan;
}

std::vector<std::string> CheckRows(const IndexImage& image) {
  std::vector<std::string> faults;
  int32_t rows = 0;
  for (int k = 1; k <= image.KeyCount(); ++k) {
    KeyHeader h = image.Header(k);
    // A row has a slot for every key, so the key with the most pages decides how many rows there
    // are.
    rows = std::max(rows, h.allocated);
    int64_t slot = image.SlotOffset(k);
    if (h.reserved != 0) faults.push_back("key " + std::to_string(k) + ": reserved byte set");
    for (int64_t i = kKeyHeaderBytes; i < PageSizeOf(image.KeyLength(k)); ++i)
      if (image.ByteAt(slot + i) != 0) {
        faults.push_back("key " + std::to_string(k) + ": row 0 not zero after the header");
        break;
      }
  }
  // One row more for the headers: keys with 3 and 5 pages and rows of 1996 bytes make 6 * 1996 =
  // 11976 bytes.
  int64_t expected = int64_t(rows + 1) * image.RowSize();
  if (int64_t(image.Size()) != expected)
    faults.push_back("file of " + std::to_string(image.Size()) + " bytes, expected " +
                     std::to_string(expected));
  return faults;
}

}  // namespace btree_test
