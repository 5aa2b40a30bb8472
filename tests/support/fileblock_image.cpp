/*
 * Turns a fileblock's two files into a plain value that can be compared, noting each broken rule
 * in the caller's list. The data file comes first: header, free chain, then the records not on
 * that chain. In the index file the page sizes in the key headers give the key lengths, and these
 * give the place of each page. For each key the free chain is followed before the tree is walked,
 * so that the two sets of pages can be held against each other.
 */
#include "tests/support/fileblock_image.h"

#include <fstream>
#include <set>

#include "tests/support/index_image.h"

namespace {

// The reads below find in it the first free record at 0, the free count at 4, the allocated count
// at 8, the record length at 12, the key count at 16 and the in-use marker at 20.
constexpr size_t kDataHeader = 21;
using btree_test::kItemFixedBytes;
using btree_test::kKeyHeaderBytes;
using btree_test::kPageCapacity;
using btree_test::kPageHeaderBytes;
using btree_test::kPageMinimum;

// Where a key header holds its page size.
constexpr size_t kKeyPageSizeOffset = 12;

std::vector<uint8_t> ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// INT32_MIN stands for bytes past the end. As a link it is neither the end mark -1 nor a number
// from 1 up, so Chain reports it instead of taking it for a proper end.
int32_t I32(const std::vector<uint8_t>& b, size_t at) {
  if (at + 4 > b.size()) return INT32_MIN;
  return static_cast<int32_t>(uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 |
                              uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24);
}

// Follows a free chain of `count` entries; problems when it differs.
std::vector<int32_t> Chain(int32_t first, int32_t count, int32_t allocated,
                           int32_t (*link)(const void*, int32_t), const void* ctx,
                           const std::string& what, std::vector<std::string>& problems) {
  std::vector<int32_t> chain;
  std::set<int32_t> seen;
  // Each number is checked before `link` uses it, and `seen` stops a chain that returns to an
  // earlier entry and would never reach -1.
  for (int32_t n = first; n != -1; n = link(ctx, n)) {
    if (n < 1 || n > allocated || !seen.insert(n).second) {
      problems.push_back(what + ": free chain leaves the file or loops at " + std::to_string(n));
      break;
    }
    chain.push_back(n);
  }
  if (static_cast<int32_t>(chain.size()) != count)
    problems.push_back(what + ": free count " + std::to_string(count) + ", chain " +
                       std::to_string(chain.size()));
  return chain;
}

struct DataCtx {
  const std::vector<uint8_t>* bytes;
  int32_t length;
};
int32_t DataLink(const void* ctx, int32_t n) {
  auto* c = static_cast<const DataCtx*>(ctx);
  // Record n starts at n * length, so record 3 of 100 bytes lies at byte 300; a free record keeps
  // the next free number in its first four bytes.
  return I32(*c->bytes, static_cast<size_t>(n) * c->length);
}

// Key k of the index file, read through the one image of its layout.
struct KeyCtx {
  const btree_test::IndexImage& ix;
  int k;
  bool duplicates;
};
int32_t KeyLink(const void* ctx, int32_t n) {
  auto* c = static_cast<const KeyCtx*>(ctx);
  // IndexImage::Link reads without a bounds check, so the page is tested first.
  return c->ix.PageInFile(c->k, n) ? c->ix.Link(c->k, n) : INT32_MIN;
}

struct Item {
  int32_t record, child;
  std::string key;
};

// Bytes compare unsigned, then the shorter key comes first: "AB" before "ABC". Without duplicates
// two equal keys give 0, which Entry reports as out of order.
int Compare(const Item& a, const Item& b, bool duplicates) {
  if (a.key != b.key) {
    size_t n = std::min(a.key.size(), b.key.size());
    for (size_t i = 0; i < n; ++i) {
      auto x = static_cast<uint8_t>(a.key[i]), y = static_cast<uint8_t>(b.key[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    return a.key.size() < b.key.size() ? -1 : 1;
  }
  if (!duplicates || a.record == b.record) return 0;
  return a.record < b.record ? -1 : 1;
}

// Walks the tree below `page` in key order, collecting pages and entries.
struct TreeWalk {
  const KeyCtx& c;
  KeyImage& image;
  std::vector<std::string>& problems;
  int32_t allocated;
  int leafDepth = -1;
  const Item* last = nullptr;
  Item lastItem;

  void Entry(const Item& item) {
    if (last != nullptr && Compare(lastItem, item, c.duplicates) >= 0)
      problems.push_back("key entries out of order at " + item.key);
    lastItem = item;
    last = &lastItem;
    image.entries.emplace_back(item.key, item.record);
  }

  void Walk(int32_t page, int depth, bool root) {
    if (page < 1 || page > allocated || depth > 8 || image.pages.count(page)) {
      problems.push_back("tree page out of the file or seen twice: " + std::to_string(page));
      return;
    }
    if (!c.ix.PageInFile(c.k, page)) {
      problems.push_back("page " + std::to_string(page) + " damaged");
      return;
    }
    const btree_test::Page p = c.ix.ReadPage(c.k, page);
    // ReadPage cuts the items at 62 but leaves the count as stored; with a larger count KeepBytes
    // would copy past the page slot.
    if (p.count > kPageCapacity) {
      problems.push_back("page " + std::to_string(page) + " damaged");
      return;
    }
    if (p.count < (root ? 1 : kPageMinimum))
      problems.push_back("page underfull: " + std::to_string(page));
    // Kept before going down, since image.pages also tells Walk which pages it has seen: a child
    // that points back to this page is then refused.
    KeepBytes(page, p.count);
    bool leaf = p.leftmost == 0;
    if (leaf && leafDepth < 0) leafDepth = depth;
    if (leaf && leafDepth != depth) problems.push_back("leaves at different depths");
    // The leftmost subtree sorts before the first item, and an item's child after that item, so
    // this order yields ascending entries in a sound tree.
    if (!leaf) Walk(p.leftmost, depth + 1, false);
    for (const btree_test::Item& item : p.items) {
      if (item.lengthByte > c.ix.KeyLength(c.k))
        problems.push_back("key too long in page " + std::to_string(page));
      if ((item.child == 0) != leaf) problems.push_back("mixed leaf " + std::to_string(page));
      Entry(Item{item.record, item.child, item.key});
      if (!leaf && item.child != 0) Walk(item.child, depth + 1, false);
    }
  }

  // The page as written: its header and its items.
  void KeepBytes(int32_t page, uint16_t count) {
    const int64_t at = c.ix.PageOffset(c.k, page);
    // With a key length of 10 and 31 items this is 6 + 31 * 19 = 595 bytes. What lies behind the
    // last item is left out, so it cannot make two images differ.
    const int64_t size =
        kPageHeaderBytes + int64_t{count} * (c.ix.KeyLength(c.k) + kItemFixedBytes);
    std::vector<uint8_t>& bytes = image.pages[page];
    for (int64_t i = 0; i < size; ++i) bytes.push_back(c.ix.ByteAt(at + i));
  }
};

KeyImage ReadKey(const btree_test::IndexImage& ix, int k, std::vector<std::string>& problems) {
  const std::string what = "key " + std::to_string(k);
  KeyImage image;
  const int64_t slot = ix.SlotOffset(k);
  for (uint32_t i = 0; i < kKeyHeaderBytes; ++i) image.header.push_back(ix.ByteAt(slot + i));
  const btree_test::KeyHeader h = ix.Header(k);
  KeyCtx c{ix, k, h.duplicates != 0};
  image.freeChain = Chain(h.firstFree, h.freeCount, h.allocated, KeyLink, &c, what, problems);
  TreeWalk walk{c, image, problems, h.allocated, -1, nullptr, Item{}};
  if (h.root != 0) walk.Walk(h.root, 1, true);
  for (int32_t p : image.freeChain)
    if (image.pages.count(p)) problems.push_back(what + ": page free and in the tree");
  // Both sets hold distinct pages of 1..allocated, so once they are disjoint their sizes add up to
  // `allocated` only when no page is lost.
  if (image.pages.size() + image.freeChain.size() != static_cast<size_t>(h.allocated))
    problems.push_back(what + ": pages neither in the tree nor free");
  if (static_cast<int32_t>(image.entries.size()) != h.entries)
    problems.push_back(what + ": entry count differs from the tree");
  return image;
}

}  // namespace

FileBlockImage ReadFileBlockImage(const std::string& base, std::vector<std::string>& problems) {
  FileBlockImage image;
  std::vector<uint8_t> dat = ReadAll(base + ".DAT");
  if (dat.size() < kDataHeader) {
    problems.push_back("no data header");
    return image;
  }
  image.dataHeader.assign(dat.begin(), dat.begin() + kDataHeader);
  int32_t length = I32(dat, 12), allocated = I32(dat, 8);
  int keyCount = dat[16];
  if (dat[20] != 0) problems.push_back("in-use marker set");
  DataCtx dc{&dat, length};
  image.freeRecords = Chain(I32(dat, 0), I32(dat, 4), allocated, DataLink, &dc, "data", problems);
  std::set<int32_t> free(image.freeRecords.begin(), image.freeRecords.end());
  for (int32_t n = 1; n <= allocated; ++n) {
    if (free.count(n)) continue;
    size_t at = static_cast<size_t>(n) * length;
    if (at + length > dat.size()) {
      problems.push_back("record past the end: " + std::to_string(n));
      continue;
    }
    image.records[n].assign(dat.begin() + static_cast<long>(at),
                            dat.begin() + static_cast<long>(at + length));
    // A record on the free chain has its link here, -1 or a number from 1 up, so 0 cannot be a
    // link.
    if (I32(dat, at) != 0) problems.push_back("live record without status 0: " + std::to_string(n));
  }
  if (keyCount == 0) return image;
  std::vector<uint8_t> ix = ReadAll(base + ".IX");
  // Each key's length from the page size in its header, which lies where
  // the keys before it end.
  std::vector<int> lengths;
  int64_t slot = 0;
  for (int k = 0; k < keyCount; ++k) {
    if (static_cast<size_t>(slot + kKeyHeaderBytes) > ix.size()) {
      problems.push_back("index file too short");
      return image;
    }
    const int32_t pageSize = I32(ix, static_cast<size_t>(slot) + kKeyPageSizeOffset);
    lengths.push_back(btree_test::KeyLengthOf(pageSize));
    // The page size is also the width of the key's slot in row 0. Lengths 10 and 4 give page sizes
    // 1184 and 812, so the second header starts at 1184.
    slot += pageSize;
  }
  const btree_test::IndexImage index(std::move(ix), lengths);
  for (int k = 1; k <= keyCount; ++k) image.keys.push_back(ReadKey(index, k, problems));
  return image;
}
