/*
 * Checks the trees of an index file, page by page, against their headers. CheckKey follows a key's
 * free chain, then its whole tree, marking each page it meets, and counts the pages neither walk
 * reached; DescendKey takes the figures from the header and reads only the path to the leftmost
 * leaf. Both rest on the header check, which limits the walk to pages that lie in the file.
 * CheckIndexFile looks at the file as a whole, and HeadersComplete tells whether the keys can be
 * walked.
 */
#include "tools/isamtool/key_check.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "isam/files/isam_files.h"
#include "tools/isamtool/entry_runs.h"

namespace isamtool {
namespace {

using isam_files::PageImage;
using isam_files::RawItem;

// What the walks have made of a page: one still kUnseen after both is lost, and kTree replaces
// kFree when a page is in both.
enum class PageState : uint8_t { kUnseen, kFree, kTree };

// One page of the walk with the entries it must lie between.
struct Visit {
  int32_t page;
  int depth;
  // Both bounds are exclusive and empty at the outer edges of the tree. They are copies, since the
  // parent's image is gone when the visit is taken up.
  std::optional<RawItem> lower, upper;
};

// Walks one key once: call either Run or the Descend without arguments, a single time, as facts
// and page states add up in the object. The files, the report and collect must outlive it.
class KeyWalk {
 public:
  KeyWalk(const FileblockFiles& files, int k, EntryRuns* collect, Report& report)
      : files_(files), k_(k), h_(files.Keys()[k - 1]), collect_(collect), report_(report) {}

  KeyFacts Run();
  KeyFacts Descend();

 private:
  std::string Where() const {
    return ShortName(files_.Names().index) + " key " + std::to_string(k_);
  }
  std::string PageAt(int32_t p) const { return Where() + " page " + std::to_string(p); }
  // Page p lies in row p, at the key's slot offset. With rows of 1024 bytes and offset 512, page 3
  // starts at 3 * 1024 + 512 = 3584. The 64-bit product keeps high page numbers from overflowing.
  int64_t Position(int32_t p) const { return int64_t{p} * files_.RowSize() + h_.slotOffset; }

  bool CheckHeader();
  void WalkFreeChain();
  void WalkTree();
  bool Enter(const Visit& v, const std::string& from);
  bool Load(int32_t p, PageImage& img);
  void CheckItems(const Visit& v, PageImage& img);
  void CheckShape(const Visit& v, const PageImage& img);
  void Descend(const Visit& v, const PageImage& img, std::vector<Visit>& stack);
  void CountLostPages();

  const FileblockFiles& files_;
  const int k_;
  const KeyHeader& h_;
  EntryRuns* const collect_;
  Report& report_;
  KeyFacts facts_;
  int32_t pages_ = 0;  // pages that are allocated and lie in the file
  std::vector<PageState> state_;
  int leafDepth_ = 0;
};

KeyFacts KeyWalk::Run() {
  if (!CheckHeader()) return facts_;
  facts_.walked = true;
  state_.assign(static_cast<size_t>(pages_) + 1, PageState::kUnseen);
  // The free chain goes first so that the tree walk can recognise free pages; lost pages can be
  // counted only after both.
  WalkFreeChain();
  WalkTree();
  CountLostPages();
  if (facts_.entriesWalked != h_.entries)
    report_.Problem(Where(), "the tree holds " + std::to_string(facts_.entriesWalked) +
                                 " entries, the header counts " + std::to_string(h_.entries));
  return facts_;
}

// The figures of a sound key from its header and the pages from the root
// to the leftmost leaf: the tree's pages are those allocated and not free.
KeyFacts KeyWalk::Descend() {
  if (!CheckHeader()) return facts_;
  facts_.walked = true;
  // The free count is the header's, not that of the chain. With 40 pages allocated and 5 free the
  // tree has 35; the clamps keep broken counts from giving negative figures.
  facts_.freeWalked = std::max(0, h_.freeCount);
  facts_.treePages = std::max(0, h_.allocated - facts_.freeWalked);
  facts_.entriesWalked = h_.entries;
  state_.assign(static_cast<size_t>(pages_) + 1, PageState::kUnseen);
  int32_t p = h_.root > 0 && h_.root <= h_.allocated ? h_.root : 0;
  for (int depth = 1; p != 0; ++depth) {
    PageImage img;
    // Load marks each page, so a cycle ends here as a page reached twice.
    if (!Load(p, img)) break;
    const int32_t child = img.Leftmost();
    if (child == 0) {
      facts_.depth = depth;
    } else if (child < 0 || child > h_.allocated) {
      report_.Problem(PageAt(p), "child " + std::to_string(child) + " outside the pages 1 to " +
                                     std::to_string(h_.allocated));
    } else if (depth >= isam_files::kMaxPathDepth) {
      report_.Problem(PageAt(p), "the tree is deeper than " +
                                     std::to_string(isam_files::kMaxPathDepth) + " levels");
    } else {
      p = child;
      continue;
    }
    break;
  }
  return facts_;
}

// Returns false only where the key cannot be walked. Other faults are reported and the walk goes
// on, because the later steps test root and links again.
bool KeyWalk::CheckHeader() {
  if (h_.keyLength == 0) {
    report_.Problem(Where(), "page size " + std::to_string(h_.pageSize) + " fits no key length");
    return false;
  }
  if (h_.duplicates > 1)
    report_.Problem(Where(), "duplicates flag " + std::to_string(h_.duplicates) + ", not 0 or 1");
  if (h_.entries < 0) report_.Problem(Where(), "entry count " + std::to_string(h_.entries));
  if (h_.allocated < 0) {
    report_.Problem(Where(), std::to_string(h_.allocated) + " pages allocated");
    return false;
  }
  if (h_.freeCount < 0 || h_.freeCount > h_.allocated)
    report_.Problem(Where(), "free count " + std::to_string(h_.freeCount) + " of " +
                                 std::to_string(h_.allocated) + " pages");
  if (h_.root < 0 || h_.root > h_.allocated)
    report_.Problem(Where(), "root page " + std::to_string(h_.root) + " outside the pages 1 to " +
                                 std::to_string(h_.allocated));
  // Row 0 holds no page, as pages count from 1. An index of 10240 bytes in 1024-byte rows has 10
  // rows and room for 9 pages, so 12 allocated pages give a pages_ of 9. state_ is sized by it,
  // and no page above it is read.
  int64_t rows = files_.RowSize() > 0 ? files_.IndexSize() / files_.RowSize() - 1 : 0;
  pages_ = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(h_.allocated, rows)));
  return true;
}

void KeyWalk::WalkFreeChain() {
  std::string from = Where() + " header";
  for (int32_t p = h_.firstFree; p != isam_files::kNoFree;) {
    if (p < 1 || p > pages_) {
      report_.Problem(from, "free chain links to page " + std::to_string(p) +
                                ", outside the pages 1 to " + std::to_string(pages_));
      break;
    }
    // Only this walk has marked pages so far, so a free mark means the chain has come round. The
    // marks also bound the loop.
    if (state_[p] == PageState::kFree) {
      report_.Problem(from, "free chain links back to page " + std::to_string(p) + " (a cycle)");
      break;
    }
    state_[p] = PageState::kFree;
    ++facts_.freeWalked;
    uint8_t link[4];
    if (!files_.ReadIndex(Position(p), link, sizeof link)) {
      report_.Problem(PageAt(p), "cannot be read");
      break;
    }
    from = PageAt(p);
    p = isam_files::GetInt32(link);
  }
  if (facts_.freeWalked != h_.freeCount)
    report_.Problem(Where(), "the free chain holds " + std::to_string(facts_.freeWalked) +
                                 " pages, the header counts " + std::to_string(h_.freeCount));
}

void KeyWalk::WalkTree() {
  if (h_.root == 0 || h_.root > h_.allocated || h_.root < 0) return;
  // The leftmost child is popped first. A page's own items are handled before those of its
  // children, so entries do not reach collect_ in key order.
  std::vector<Visit> stack{Visit{h_.root, 1, std::nullopt, std::nullopt}};
  while (!stack.empty()) {
    Visit v = stack.back();
    stack.pop_back();
    PageImage img;
    if (!Load(v.page, img)) continue;
    ++facts_.treePages;
    CheckItems(v, img);
    CheckShape(v, img);
    Descend(v, img, stack);
  }
}

// Marks page p as part of the tree and reads it; a page met twice, a free
// page or one outside the file is reported and not read.
bool KeyWalk::Load(int32_t p, PageImage& img) {
  // The callers have tested p against 1 and the allocated pages; a file too short for it is caught
  // here, before state_ is indexed.
  if (p > pages_) {
    report_.Problem(PageAt(p), "lies past the end of the index file");
    return false;
  }
  if (state_[p] == PageState::kTree) {
    report_.Problem(PageAt(p), "is reached twice in the tree");
    return false;
  }
  // A free page is reported but read all the same, so its items are checked and counted.
  if (state_[p] == PageState::kFree) report_.Problem(PageAt(p), "is in the tree and free");
  state_[p] = PageState::kTree;
  std::memset(img.bytes, 0, sizeof img.bytes);
  if (!files_.ReadIndex(Position(p), img.bytes, static_cast<uint32_t>(h_.pageSize))) {
    report_.Problem(PageAt(p), "cannot be read");
    return false;
  }
  // The item loops run up to Count, so too high a count must stop here, before the items are
  // unpacked.
  if (img.Count() > isam_files::kMaxItems) {
    report_.Problem(PageAt(p), std::to_string(img.Count()) + " items, more than " +
                                   std::to_string(isam_files::kMaxItems));
    return false;
  }
  isam_files::UnpackItems(img.bytes, h_.keyLength);
  return true;
}

// Length bytes within the key length, and every item above the one before
// it and inside the bounds its parent gives.
void KeyWalk::CheckItems(const Visit& v, PageImage& img) {
  const bool dup = h_.duplicates != 0;
  for (uint16_t i = 1; i <= img.Count(); ++i) {
    RawItem item = img.Get(i);
    uint8_t& length = item.bytes[isam_files::kItemKeyOffset];
    if (length > h_.keyLength) {
      report_.Problem(PageAt(v.page), "item " + std::to_string(i) + " has a key of " +
                                          std::to_string(length) + " characters, the key holds " +
                                          std::to_string(h_.keyLength));
      // item is a copy, so the shortened length is put back into the image for the next comparison
      // and for the bounds handed to the children.
      length = h_.keyLength;
      img.Put(i, item);
    }
    const std::optional<RawItem> before = i > 1 ? std::optional<RawItem>(img.Get(i - 1)) : v.lower;
    if (before && isam_files::CompareKey(before->Key(), before->Record(), item, dup) >= 0)
      report_.Problem(PageAt(v.page), "item " + std::to_string(i) + " " + Quoted(item.Key()) +
                                          " is not above " + Quoted(before->Key()));
    // The last item alone is tested against the upper bound, as the items before it should already
    // lie below it.
    if (i == img.Count() && v.upper &&
        isam_files::CompareKey(item.Key(), item.Record(), *v.upper, dup) >= 0)
      report_.Problem(PageAt(v.page), "item " + std::to_string(i) + " " + Quoted(item.Key()) +
                                          " is not below " + Quoted(v.upper->Key()));
    ++facts_.entriesWalked;
    if (collect_ != nullptr) collect_->Add(item.Record(), item.Key());
  }
}

// Item counts, leaves at one depth, and children on every item or none.
void KeyWalk::CheckShape(const Visit& v, const PageImage& img) {
  uint16_t n = img.Count();
  bool root = v.depth == 1;
  if (root && n == 0) report_.Problem(PageAt(v.page), "the root holds no items");
  if (!root && n < isam_files::kMinItems)
    report_.Problem(PageAt(v.page), std::to_string(n) + " items, fewer than " +
                                        std::to_string(isam_files::kMinItems));
  bool leaf = img.Leftmost() == 0;
  for (uint16_t i = 1; i <= n; ++i) {
    if ((img.Get(i).Child() == 0) != leaf) {
      report_.Problem(PageAt(v.page), "item " + std::to_string(i) +
                                          (leaf ? " has a child in a leaf" : " lacks a child"));
      break;
    }
  }
  if (!leaf) return;
  // Depths start at 1, so 0 means no leaf yet. The first leaf met sets the depth the others are
  // held to.
  if (leafDepth_ == 0) leafDepth_ = facts_.depth = v.depth;
  if (v.depth != leafDepth_)
    report_.Problem(PageAt(v.page), "a leaf at depth " + std::to_string(v.depth) +
                                        ", the first leaf is at depth " +
                                        std::to_string(leafDepth_));
}

void KeyWalk::Descend(const Visit& v, const PageImage& img, std::vector<Visit>& stack) {
  if (img.Leftmost() == 0) return;
  if (v.depth >= isam_files::kMaxPathDepth) {
    report_.Problem(PageAt(v.page), "the tree is deeper than " +
                                        std::to_string(isam_files::kMaxPathDepth) + " levels");
    return;
  }
  uint16_t n = img.Count();
  // Pushed from right to left, so that the leftmost child is popped first.
  for (int i = n; i >= 0; --i) {
    int32_t child = img.ChildAt(static_cast<uint16_t>(i));
    if (child == 0) continue;
    if (child < 0 || child > h_.allocated) {
      report_.Problem(PageAt(v.page), "child " + std::to_string(child) +
                                          " outside the pages 1 to " +
                                          std::to_string(h_.allocated));
      continue;
    }
    // For items 10, 20 and 30 under bounds 5 and 40, child 0 lies between 5 and 10, child 1
    // between 10 and 20, and child 3 between 30 and 40.
    Visit next{child, v.depth + 1, v.lower, v.upper};
    if (i > 0) next.lower = img.Get(static_cast<uint16_t>(i));
    if (i < n) next.upper = img.Get(static_cast<uint16_t>(i + 1));
    stack.push_back(next);
  }
}

// Needs both walks done. With pages 7 and 9 unseen it makes one report: 2 pages, naming page 7
// "and others".
void KeyWalk::CountLostPages() {
  int32_t lost = 0, first = 0;
  for (int32_t p = 1; p <= pages_; ++p) {
    if (state_[p] != PageState::kUnseen) continue;
    if (lost++ == 0) first = p;
  }
  if (lost > 0)
    report_.Problem(Where(), std::to_string(lost) + " pages neither in the tree nor free (page " +
                                 std::to_string(first) + (lost > 1 ? " and others)" : ")"));
}

}  // namespace

// CheckIndexFile takes the result plus one as the first bad key, which holds as long as no good
// header follows a bad one.
int GoodHeaders(const FileblockFiles& files) {
  int good = 0;
  for (const KeyHeader& key : files.Keys()) good += key.keyLength != 0 ? 1 : 0;
  return good;
}

// Must hold before keys 1 to keyCount are passed to CheckKey, which indexes the headers by them
// without a test.
bool HeadersComplete(const FileblockFiles& files) {
  return files.HasIndex() && GoodHeaders(files) == files.Data().keyCount;
}

KeyFacts CheckKey(const FileblockFiles& files, int k, EntryRuns* collect, Report& report) {
  return KeyWalk(files, k, collect, report).Run();
}

KeyFacts DescendKey(const FileblockFiles& files, int k, Report& report) {
  return KeyWalk(files, k, nullptr, report).Descend();
}

void CheckIndexFile(const FileblockFiles& files, Report& report) {
  const DataHeader& data = files.Data();
  if (data.keyCount == 0 || data.keyCount > isam_files::kMaxKeys) return;
  std::string where = ShortName(files.Names().index);
  if (!files.HasIndex()) {
    report.Problem(where, "missing or unreadable; the data file names " +
                              std::to_string(data.keyCount) + " keys");
    return;
  }
  if (!HeadersComplete(files)) {
    int bad = GoodHeaders(files) + 1;
    // With 3 keys named and 2 good, key 3 is the bad one: if its header is there, the page size is
    // at fault, otherwise the file ended before it.
    std::string what =
        static_cast<int>(files.Keys().size()) >= bad
            ? "page size " + std::to_string(files.Keys()[bad - 1].pageSize) + " fits no key length"
            : "the header lies past the end of the file";
    report.Problem(where + " key " + std::to_string(bad),
                   what + "; the keys from here on cannot be located");
    return;
  }
  int64_t rows = files.IndexSize() / files.RowSize();
  // Rows count from 0: 10300 bytes in 1024-byte rows are 10 whole rows and 60 bytes of row 10.
  if (files.IndexSize() % files.RowSize() != 0)
    report.Problem(where, "the file ends inside row " + std::to_string(rows) + " (" +
                              std::to_string(files.IndexSize()) + " bytes are not whole " +
                              std::to_string(files.RowSize()) + "-byte rows)");
  int32_t needed = 0;
  // The keys share the rows, each at its own slot offset, so the largest count decides: 12 and 7
  // pages need 12 rows, not 19.
  for (const KeyHeader& key : files.Keys()) needed = std::max(needed, key.allocated);
  if (needed > rows - 1)
    report.Problem(where, "the keys use " + std::to_string(needed) + " rows, the file holds " +
                              std::to_string(std::max<int64_t>(0, rows - 1)));
}

std::string Quoted(const std::string& key) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (unsigned char c : key) {
    // The quote and the backslash are written in hex too, so that an escape cannot be mistaken for
    // key text: a quote becomes \x22.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + "\"";
}

}  // namespace isamtool
