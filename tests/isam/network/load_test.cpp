// Load: four writer stations take turns (open shared, lock, insert and
// erase records and keys, close) while two reader stations locate keys.
// At the end every committed change is there exactly once and the
// indexes verify.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "isam/dos/error_numbers.h"
#include "platform/clock.h"
#include "tests/isam/network/station.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/fileblock_image.h"

namespace {

constexpr int32_t kRecLen = 40;
// Writer numbers have to stay single digits: key 2 is three characters long and the final check
// compares just the first two characters of an id.
constexpr int kWriters = 4;
constexpr int kRounds = 12;
constexpr int kInsertsPerRound = 3;
// With four writers and twelve rounds a reader's choice of ids repeats every 48 reads, so 400
// reads pass over the same 48 ids more than eight times while the writers move on.
constexpr int kReads = 400;
constexpr uint32_t kBusyWaitMs = 3;

std::string Id(int writer, int round, int i) {
  char text[16];
  std::snprintf(text, sizeof text, "W%dR%dI%d", writer, round, i);
  return text;
}

std::string IdOf(const uint8_t* record) {
  // The text ends at the first zero byte, which WriterRound provides by clearing the whole record
  // before copying the id to offset 4.
  return std::string(reinterpret_cast<const char*>(record + 4));
}

// Opens NET shared, waiting while another station holds it.
bool OpenWhenFree(FileBlock& fb, bool readOnly, bool journaled) {
  // Only "in use elsewhere" is worth another try, and 2000 waits of 3 ms give up after about six
  // seconds; another error ends the loop at once.
  for (int tries = 0; tries < 2000; ++tries) {
    BTOpenFileBlock(fb, "NET", readOnly, false, journaled, true);
    if (IsamSucceeded) return true;
    if (IsamErrorNum != isam::kErrInUseElsewhere) return false;
    platform::Delay(kBusyWaitMs);
  }
  return false;
}

bool LockWhenFree(FileBlock fb) {
  // No delay here: a busy BTLockFileBlock has already retried and waited internally before it
  // reports.
  for (int tries = 0; tries < 100; ++tries) {
    BTLockFileBlock(fb);
    if (IsamSucceeded) return true;
    if (IsamErrorNum != isam::kErrLockBusy) return false;
  }
  return false;
}

struct Live {
  std::string id;
  int32_t record;
};

// One writer round: three records with their keys, and the erase of one
// record of an earlier round with its keys.
bool WriterRound(FileBlock fb, int w, int round, std::vector<Live>& live) {
  for (int i = 0; i < kInsertsPerRound; ++i) {
    uint8_t record[kRecLen] = {};
    std::string id = Id(w, round, i);
    std::memcpy(record + 4, id.data(), id.size());
    int32_t n = 0;
    // The record goes in first because its number n is what both keys store.
    BTInsertRecord(fb, n, record);
    if (!IsamSucceeded) return false;
    BTInsertKey(fb, 1, n, id);
    if (!IsamSucceeded) return false;
    BTInsertKey(fb, 2, n, "W" + std::to_string(w));
    if (!IsamSucceeded) return false;
    live.push_back(Live{id, n});
  }
  if (round % 2 == 1) {
    // Copied before the vector erase, since the engine calls below still need its id and number.
    // In round 1 live holds six entries, so index 3 picks the first insert of that same round.
    Live gone = live[live.size() / 2];
    live.erase(live.begin() + static_cast<long>(live.size() / 2));
    // Keys go before the record, so no key is left naming a record number that is free for reuse.
    BTEraseKey(fb, 1, gone.record, gone.id);
    if (!IsamSucceeded) return false;
    BTEraseKey(fb, 2, gone.record, "W" + std::to_string(w));
    if (!IsamSucceeded) return false;
    BTEraseRecord(fb, gone.record);
    if (!IsamSucceeded) return false;
  }
  return true;
}

int Writer(int w) {
  std::vector<Live> live;
  // Writers 2 and 4 are journaled, 1 and 3 are not, so both kinds alternate on one fileblock.
  bool journaled = w % 2 == 0;
  for (int round = 0; round < kRounds; ++round) {
    FileBlock fb = nullptr;
    // The round works on a copy, so live describes committed rounds only.
    std::vector<Live> next = live;
    if (!OpenWhenFree(fb, false, journaled) || !LockWhenFree(fb)) return 10 + w;
    if (!WriterRound(fb, w, round, next)) return 20 + w;
    BTCloseFileBlock(fb);
    if (!IsamSucceeded) return 30 + w;
    live = next;  // committed at the close
  }
  // Written after the last round; the test takes these lists as the expected content.
  std::ofstream out("W" + std::to_string(w) + ".LST");
  for (const Live& l : live) out << l.id << "\n";
  return 0;
}

// Locates keys of every writer; a record found must carry its key.
int Reader(int seed) {
  FileBlock fb = nullptr;
  if (!OpenWhenFree(fb, true, false)) return 40;
  int found = 0;
  for (int i = 0; i < kReads; ++i) {
    // For example, i = 5 with seed 7 gives writer 1, round 1, item 2: "W1R1I2".
    int w = 1 + (i + seed) % kWriters, round = (i / kWriters) % kRounds;
    std::string id = Id(w, round, i % kInsertsPerRound);
    int32_t n = 0;
    BTLocateKey(fb, 1, n, id);
    // Both are normal under load: a writer holds the lock, or the id is not inserted yet or
    // already erased. They are tested before IsamSucceeded so they don't count as failures.
    if (IsamErrorNum == isam::kErrReadLockFailed || IsamErrorNum == isam::kErrKeyNotFound) {
      platform::Delay(1);
      continue;
    }
    if (!IsamSucceeded) return 41;
    uint8_t record[kRecLen] = {};
    BTReadRecord(fb, n, record, false);
    if (IsamErrorNum == isam::kErrReadLockFailed) continue;
    if (!IsamSucceeded) return 42;
    // A writer may have erased the entry and reused its record between
    // the two reads: only a key that still names this record counts.
    int32_t again = 0;
    BTLocateKey(fb, 1, again, id);
    // An id is inserted only once, so a key still naming n should match; a second read must
    // confirm the mismatch before 43 is returned.
    if (IsamSucceeded && again == n && IdOf(record) != id) {
      BTReadRecord(fb, n, record, false);
      if (IsamSucceeded && IdOf(record) != id) return 43;
    }
    ++found;
  }
  BTCloseFileBlock(fb);
  // A reader that never found a key has tested nothing, so that fails too.
  return IsamSucceeded && found > 0 ? 0 : 44;
}

class LoadTest : public ScratchDir {};

TEST_F(LoadTest, WritersTakeTurnsWhileReadersLocate) {
  StartStation(9);
  std::vector<IsamKeyDef> defs = KeyDefs({12, 3});
  // Every record of a writer shares one key 2 value, such as "W1".
  defs[1].AllowDuplicates = 1;
  BTCreateFileBlock("NET", kRecLen, 2, defs.data());
  FileBlock fb = nullptr;
  // A read-only open cannot create the table, and OpenWhenFree does not retry that error, so
  // readers starting first would end with 40.
  BTOpenFileBlock(fb, "NET", false, false, false, true);  // the station table
  BTCloseFileBlock(fb);
  ASSERT_TRUE(IsamSucceeded);
  std::vector<std::unique_ptr<Station>> stations;
  for (int w = 1; w <= kWriters; ++w) {
    stations.push_back(std::make_unique<Station>(w, [w](Station&) { return Writer(w); }));
  }
  for (int r = 0; r < 2; ++r) {
    stations.push_back(
        std::make_unique<Station>(kWriters + 1 + r, [r](Station&) { return Reader(r * 7); }));
  }
  // The lists and the fileblock are complete only after all stations have ended.
  for (size_t i = 0; i < stations.size(); ++i) EXPECT_EQ(stations[i]->Wait(), 0) << i;
  BTReleaseIsam();

  std::set<std::string> expected;
  for (int w = 1; w <= kWriters; ++w) {
    std::ifstream in("W" + std::to_string(w) + ".LST");
    for (std::string line; std::getline(in, line);) expected.insert(line);
  }
  // Each writer inserts 36 and erases one in each of six odd rounds: 4 * (36 - 6) = 120.
  EXPECT_EQ(expected.size(), size_t{kWriters * (kRounds * kInsertsPerRound - kRounds / 2)});
  std::vector<std::string> problems;
  FileBlockImage image = ReadFileBlockImage("NET", problems);
  for (const std::string& p : problems) ADD_FAILURE() << p;
  std::map<std::string, int32_t> records;
  for (const auto& [n, bytes] : image.records) {
    // emplace fails when two records carry the same id, which would mean an insert was applied
    // twice.
    EXPECT_TRUE(records.emplace(IdOf(bytes.data()), n).second) << "twice: " << n;
  }
  std::set<std::string> ids;
  for (const auto& [id, n] : records) ids.insert(id);
  // Set equality catches both a lost insert and an erased record that came back.
  EXPECT_EQ(ids, expected);
  ASSERT_EQ(image.keys.size(), 2u);
  std::map<std::string, int32_t> key1(image.keys[0].entries.begin(), image.keys[0].entries.end());
  EXPECT_EQ(key1, records);
  EXPECT_EQ(image.keys[1].entries.size(), records.size());
  for (const auto& [text, n] : image.keys[1].entries) {
    auto it = image.records.find(n);
    ASSERT_NE(it, image.records.end());
    EXPECT_EQ(text, IdOf(it->second.data()).substr(0, 2));
  }
}

}  // namespace
