// Random inserts, erases and locates on three keys of one fileblock,
// checked against an ordered set of (string, record) pairs: after every
// batch the trees in the file must hold exactly the model's entries and
// keep their shape; after close and reopen every entry must be found and
// every erased string must not.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/isam/btree/btree_fixture.h"

namespace btree_test {
namespace {

// Operations between two full checks of the index file. A smaller number finds a fault nearer its
// cause but reads the file more often.
constexpr int kBatch = 400;
constexpr size_t kMaxKeyString = 30;

using Pair = std::pair<std::string, int32_t>;  // string compares unsigned, record signed

// What one key of the fileblock should hold. AddKey fills the members by position, so their order
// matters.
struct KeyModel {
  uint16_t k;
  int length;
  bool duplicates;
  std::set<Pair> entries;
  std::set<std::string> erased;    // strings erased at least once
  std::vector<std::string> equal;  // strings drawn again and again
  int maxDepth = 0;

  // The entry an insert or erase of (s, r) meets: same string, and same
  // record where duplicates are allowed.
  std::set<Pair>::iterator Match(const std::string& s, int32_t r) {
    if (duplicates) return entries.find({s, r});
    // INT32_MIN is the lowest record, so the search lands on the first pair with s if there is
    // one. A unique key has at most one such pair, and r plays no part.
    auto it = entries.lower_bound({s, INT32_MIN});
    return it != entries.end() && it->first == s ? it : entries.end();
  }
  // The smallest record stored with s, or nothing.
  std::set<Pair>::iterator First(const std::string& s) {
    auto it = entries.lower_bound({s, INT32_MIN});
    return it != entries.end() && it->first == s ? it : entries.end();
  }
  // The set compares string first and record second, which is the order expected from the tree, so
  // the result can be compared entry by entry.
  std::vector<Entry> Sorted() const {
    std::vector<Entry> out;
    for (const Pair& p : entries) out.push_back({p.first, p.second});
    return out;
  }
};

// Bytes that sort at the edges and around 7Fh/80h.
constexpr std::array<uint8_t, 9> kAlphabet = {'A', 'B', 'C', 'a', 0x00, 0x7F, 0x80, 0xC3, 0xFF};

struct Phase {
  int until;  // per cent of the run
  int insert;
  int erase;  // per cent of the operations; the rest locate
};
// The first half mostly inserts, the stretch up to 85 per cent mostly erases, and the rest inserts
// again. In each phase 10 per cent of the operations are left for locates.
constexpr std::array<Phase, 3> kPhases = {{{50, 65, 25}, {85, 30, 60}, {100, 70, 20}}};

class ModelRun {
 public:
  // All choices come from this one generator, so a seed repeats a run exactly. One more or one
  // fewer draw anywhere changes everything after it.
  ModelRun(BtreeTest& test, uint32_t seed) : test_(test), random_(seed) {}

  void AddKey(uint16_t k, int length, bool duplicates) {
    KeyModel model{k, length, duplicates, {}, {}, {}};
    // Twelve strings of 1 to length bytes. Drawing from so few makes duplicates and refused
    // inserts common.
    for (int i = 0; i < 12; ++i) model.equal.push_back(RandomBytes(1 + random_() % length));
    models_.push_back(model);
  }
  std::vector<KeyModel>& Models() { return models_; }

  void Run(int operations, const std::function<void()>& check, int drainAt) {
    for (int op = 0; op < operations; ++op) {
      // Only the first key is emptied in the middle of a run. The test places this at 85 per cent,
      // where the last phase starts to fill the tree again.
      if (op == drainAt) Drain(models_[0]);
      const Phase& phase = PhaseAt(op * 100 / operations);
      KeyModel& m = models_[random_() % models_.size()];
      int pick = int(random_() % 100);
      if (pick < phase.insert)
        Insert(m);
      else if (pick < phase.insert + phase.erase)
        Erase(m);
      else
        Locate(m);
      if ((op + 1) % kBatch == 0 || op + 1 == operations) check();
      // After a failure the tree and the model may differ, and going on would bury the first fault
      // under those that follow from it.
      if (::testing::Test::HasFailure()) return;
    }
  }

  // Erases every entry of the key in a random order.
  void Drain(KeyModel& m) {
    // A copy, because a set cannot be shuffled and the strings are still needed after the entries
    // are cleared.
    std::vector<Pair> all(m.entries.begin(), m.entries.end());
    std::shuffle(all.begin(), all.end(), random_);
    for (const Pair& p : all)
      Expect(m, "erase", p.first, p.second, EraseNow(m, p.first, p.second), 0);
    m.entries.clear();
    for (const Pair& p : all) m.erased.insert(p.first);
  }

 private:
  const Phase& PhaseAt(int percent) const {
    for (const Phase& p : kPhases)
      if (percent < p.until) return p;
    // Run passes at most 99, which the last phase covers.
    return kPhases.back();
  }

  std::string RandomBytes(size_t n, bool anyByte = false) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
      s.push_back(char(anyByte ? uint8_t(random_()) : kAlphabet[random_() % kAlphabet.size()]));
    return s;
  }

  // Of ten draws, three give short strings of 0 to 3 bytes, three full-length strings of any
  // bytes, two a repeated string and two a variant of one. The mix yields equal strings, shared
  // beginnings and the empty string as well as spread-out keys.
  std::string RandomKey(KeyModel& m) {
    size_t L = size_t(m.length);
    switch (random_() % 10) {
      case 0:
      case 1:
      case 2:
        return RandomBytes(random_() % (std::min<size_t>(L, 3) + 1));
      case 3:
      case 4:
      case 5:
        return RandomBytes(L, true);
      case 6:
      case 7:
        return m.equal[random_() % m.equal.size()];
      default: {
        std::string s = m.equal[random_() % m.equal.size()];
        // The new length is at least 1, so back() has a character to replace. "BCa" resized to 5
        // becomes "BCaAA" and then gets a new last byte.
        s.resize(1 + random_() % L, 'A');
        s.back() = char(kAlphabet[random_() % kAlphabet.size()]);
        return s;
      }
    }
  }

  int32_t RandomRecord() { return int32_t(1 + random_() % 3000); }

  void Insert(KeyModel& m) {
    std::string s = RandomKey(m);
    if (random_() % 40 == 0) s += RandomBytes(1 + random_() % 4);  // over the key length
    int32_t r = RandomRecord();
    // The cut to 30 comes before the length check. 33 bytes are too long for a key of length 10,
    // but for one of length 30 they are stored as their first 30.
    std::string stored = s.substr(0, kMaxKeyString);
    int16_t expected = 0;
    if (stored.size() > size_t(m.length))
      expected = kKeyTooLong;
    else if (m.Match(stored, r) != m.entries.end())
      expected = kDuplicateKey;
    // The engine gets the uncut string, so its own cutting is tested; the model keeps the cut one.
    Expect(m, "insert", s, r, test_.InsertError(m.k, r, s), expected);
    if (expected == 0) m.entries.insert({stored, r});
  }

  void Erase(KeyModel& m) {
    std::string s = RandomKey(m);
    int32_t r = RandomRecord();
    if (random_() % 5 != 0 && !m.entries.empty()) {  // mostly an entry that is there
      auto it = m.entries.lower_bound({s, INT32_MIN});
      // Takes the nearest entry at or above the random string, going round to the first when there
      // is none.
      if (it == m.entries.end()) it = m.entries.begin();
      s = it->first;
      // For a unique key the random record is kept half the time, and the erase must succeed with
      // it all the same.
      if (m.duplicates || random_() % 2 == 0) r = it->second;
    }
    // Looked up once s and r are final. The iterator stays valid across EraseNow, which changes
    // the tree and not the model.
    auto match = m.Match(s, r);
    int16_t expected = match == m.entries.end() ? kEraseNotFound : 0;
    Expect(m, "erase", s, r, EraseNow(m, s, r), expected);
    if (expected == 0) {
      m.entries.erase(match);
      m.erased.insert(s);
    }
  }

  int16_t EraseNow(KeyModel& m, const std::string& s, int32_t r) {
    return test_.EraseError(m.k, r, s);
  }

  void Locate(KeyModel& m) {
    std::string s = RandomKey(m);
    if (random_() % 2 == 0 && !m.entries.empty()) {
      // Half of the locates move up to a stored string. Without this, long random strings would
      // hardly ever be found.
      auto it = m.entries.lower_bound({s, INT32_MIN});
      if (it != m.entries.end()) s = it->first;
    }
    auto first = m.First(s);
    int32_t r = 0;
    int16_t error = test_.LocateError(m.k, s, &r);
    Expect(m, "locate", s, 0, error, first == m.entries.end() ? kKeyNotFound : 0);
    if (first != m.entries.end() && error == 0) {
      EXPECT_EQ(r, first->second) << Hex(s);
    }
  }

  // Keys hold zero and other unprintable bytes, so messages show two hex digits a byte: 'A'
  // followed by 80h prints as "4180".
  static std::string Hex(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "\"";
    for (unsigned char c : s) {
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return out + "\"";
  }

  void Expect(const KeyModel& m, const char* op, const std::string& s, int32_t r, int16_t actual,
              int16_t expected) {
    EXPECT_EQ(actual, expected) << op << " key " << m.k << " record " << r << " " << Hex(s)
                                << " with " << m.entries.size() << " entries";
  }

  BtreeTest& test_;
  std::mt19937 random_;
  std::vector<KeyModel> models_;
};

struct ModelCase {
  int length;
  int operations;
};
void PrintTo(const ModelCase& c, std::ostream* os) {
  *os << "L=" << c.length << ", " << c.operations << " operations";
}

class ModelTest : public BtreeTest, public ::testing::WithParamInterface<ModelCase> {
 protected:
  void CheckFile(ModelRun& run) {
    IndexImage image = Image();
    for (const std::string& fault : CheckRows(image)) ADD_FAILURE() << fault;
    for (KeyModel& m : run.Models()) {
      TreeScan scan = ScanKey(image, m.k, m.duplicates);
      for (const std::string& fault : scan.faults) ADD_FAILURE() << fault;
      // A wrong size ends the check here. Below, the lists are compared as one truth value, so a
      // difference does not print thousands of entries.
      ASSERT_EQ(scan.entries.size(), m.entries.size()) << "key " << m.k;
      EXPECT_TRUE(scan.entries == m.Sorted()) << "key " << m.k << ": entries differ";
      m.maxDepth = std::max(m.maxDepth, scan.depth);
    }
  }

  void CheckAfterReopen(ModelRun& run) {
    // Reopening makes the lookups below run on a newly opened block instead of the one that took
    // the changes.
    Close();
    Open();
    for (KeyModel& m : run.Models()) {
      for (const Pair& p : m.entries) {
        auto first = m.First(p.first);
        // With records 3 and 7 under one string, locate answers 3, so only that pair can be
        // checked this way. The walk below covers the others.
        if (first->second != p.second) continue;  // the smallest record answers for s
        int32_t r = 0;
        ASSERT_EQ(LocateError(m.k, p.first, &r), 0) << "key " << m.k;
        EXPECT_EQ(r, p.second);
      }
      for (const std::string& s : m.erased)
        if (m.First(s) == m.entries.end()) {
          EXPECT_EQ(LocateError(m.k, s), kKeyNotFound);
        }
      int16_t end = 0;
      EXPECT_TRUE(Walk(m.k, &end) == m.Sorted()) << "walk of key " << m.k;
      EXPECT_EQ(end, kNoMoreKeys);
    }
    CheckFile(run);
  }
};

TEST_P(ModelTest, TreesMatchAnOrderedSetOfEntries) {
  const int L = GetParam().length;
  // Two keys of length L, unique and with duplicates, and one of another
  // length between them in the row.
  const int other = 31 - L;
  // For L = 9 the lengths are 9, 22 and 9, and for each L from 1 to 30 the middle one stays in
  // that range too. The AddKey calls below must repeat these definitions, or the model would
  // expect the wrong errors.
  CreateAndOpen({{L, false}, {other, L % 2 == 0}, {L, true}});
  ModelRun run(*this, uint32_t(1000 + L));
  run.AddKey(1, L, false);
  run.AddKey(2, other, L % 2 == 0);
  run.AddKey(3, L, true);
  const int operations = GetParam().operations;
  run.Run(
      operations, [&] { CheckFile(run); }, operations * 85 / 100);
  // Run only returns on a failure, so the test has to stop here itself.
  ASSERT_FALSE(HasFailure());
  CheckAfterReopen(run);
  if (operations >= 50000) {
    // Key 3 is asked for the depth because it takes duplicates and is not drained. At L = 1 a
    // unique key has only 257 possible strings.
    EXPECT_GE(run.Models()[2].maxDepth, 3) << "deep tree not reached";
  }
  RecordProperty("depth_key3", run.Models()[2].maxDepth);
}

std::vector<ModelCase> Cases() {
  std::vector<ModelCase> cases;
  for (int L = 1; L <= 30; ++L) {
    // Four lengths, both ends among them, get the long runs that must reach depth 3; the others
    // stay short.
    bool heavy = L == 1 || L == 9 || L == 25 || L == 30;
    cases.push_back({L, heavy ? 90000 : 5000});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(KeyLengths, ModelTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return "L" + std::to_string(info.param.length); });

}  // namespace
}  // namespace btree_test
