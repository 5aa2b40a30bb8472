// Shared fileblocks between stations: the network drivers, the fileblock
// lock and the temporary read lock, change sets through the station
// table, the DIA file byte for byte, and the failures of each step.
#include "isam/network/network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/fileblock/fileblock.h"
#include "isam/memory/page_pool.h"
#include "platform/clock.h"
#include "platform/fault_injection.h"
#include "platform/process.h"
#include "tests/isam/network/station.h"
#include "tests/support/engine_fixture.h"

using namespace isam;

namespace {

constexpr int32_t kMinimalPool = IsamMinimalPool;
constexpr int32_t kRecLen = 30;
constexpr uint8_t kAllBits3 = 0x1F;  // data, keys 1..3, changed

struct Record {
  uint8_t bytes[kRecLen] = {};
  explicit Record(uint8_t fill = 0x33) { std::memset(bytes + 4, fill, kRecLen - 4); }
};

class NetworkTest : public ScratchDir {
 protected:
  void TearDown() override {
    if (fb_ != nullptr) BTCloseFileBlock(fb_);
    platform::ArmFault("");
    platform::SetFreeMemory(-1);
    BTReleaseIsam();
    unsetenv("HALB_MACHINE_NAME");
    ScratchDir::TearDown();
  }
  // Creates NET with `keys` keys of length 6 (key 2 with duplicates).
  static void Create(uint16_t keys) {
    std::vector<IsamKeyDef> defs = KeyDefs(std::vector<uint8_t>(keys, 6));
    if (keys >= 2) defs[1].AllowDuplicates = 1;
    BTCreateFileBlock("NET", kRecLen, keys, defs.data());
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  }
  void OpenShared(bool readOnly = false, bool journaled = false) {
    BTOpenFileBlock(fb_, "NET", readOnly, false, journaled, true);
  }
  int32_t Insert(FileBlock fb) {
    Record r;
    int32_t n = 0;
    BTInsertRecord(fb, n, r.bytes);
    return n;
  }
  FileBlock fb_ = nullptr;
};

TEST_F(NetworkTest, DriversByType) {
  struct Case {
    uint8_t type;
    uint16_t preset;
    const char* machine;
    int16_t error;
    uint16_t station, slots;
  } cases[] = {
      {0, 7, nullptr, 0, 0, 0},
      {2, 1, nullptr, 0, 1, 50},
      {2, 50, nullptr, 0, 50, 50},
      {2, 0, nullptr, kErrBadNetType, 0, 0},
      {2, 51, nullptr, kErrBadNetType, 0, 0},
      {6, 0, "station12", 0, 13, 50},
      {6, 0, "PC 49  ", 0, 50, 50},
      {6, 0, "STATION0", kErrBadNetType, 0, 0},
      {6, 0, "STATION", kErrBadNetType, 0, 0},
      {6, 0, "PC50", kErrBadNetType, 0, 0},
      {1, 3, nullptr, kErrBadNetType, 0, 0},  // no NetWare shell here
      {8, 3, nullptr, kErrBadNetType, 0, 0},  // no multitasker here
      {3, 3, nullptr, kErrBadNetType, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int{c.type} << " " << c.preset);
    IsamStationNumber = c.preset;
    if (c.machine) setenv("HALB_MACHINE_NAME", c.machine, 1);
    BTInitIsam(c.type, kMinimalPool, 8);
    EXPECT_EQ(IsamErrorNum, c.error);
    if (c.error == 0) {
      EXPECT_EQ(IsamStationNumber, c.station);
      EXPECT_EQ(IsamMaxStations, c.slots);
      BTReleaseIsam();
      EXPECT_TRUE(IsamSucceeded);
    }
    unsetenv("HALB_MACHINE_NAME");
  }
  EXPECT_EQ(StationFromMachineName("WS7"), 8);
  EXPECT_EQ(StationFromMachineName("WS007"), 8);
  EXPECT_EQ(StationFromMachineName("12AB"), 0);
}

TEST_F(NetworkTest, ShutDownFailureIsReported) {
  StartStation(4);
  RestoreNetworkCriticalHandler();  // the driver's handler is gone
  BTReleaseIsam();
  EXPECT_EQ(IsamErrorNum, kErrNetShutDown);
}

TEST_F(NetworkTest, SingleStationSharedStillNeedsTheLock) {
  BTInitIsam(0, kMinimalPool, 8);
  Create(2);
  OpenShared();
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  // One slot (station 0) of (2 + 1) / 8 + 1 = 1 byte after the marker.
  EXPECT_EQ(ReadBytes("NET.DIA"), (std::vector<uint8_t>{0, 0xD0, 0x07, 0}));
  Insert(fb_);
  EXPECT_EQ(IsamErrorNum, kErrNotLocked);
  BTInsertKey(fb_, 1, 1, "A");
  EXPECT_EQ(IsamErrorNum, kErrNotLocked);
  EXPECT_EQ(BTLiveRecordCount(fb_), 0);  // reading needs no lock
  EXPECT_TRUE(IsamSucceeded);
  BTLockFileBlock(fb_);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(Insert(fb_), 1);
  BTInsertKey(fb_, 1, 1, "A");
  EXPECT_TRUE(IsamSucceeded);
  BTCloseFileBlock(fb_);
  EXPECT_EQ(ReadBytes("NET.DIA"), (std::vector<uint8_t>{0, 0xD0, 0x07, 0}));
  BTOpenFileBlock(fb_, "NET", false, false, false, false);
  EXPECT_EQ(BTLiveRecordCount(fb_), 1);
}

std::vector<uint8_t> FreshTable(uint8_t allBits, uint16_t own) {
  std::vector<uint8_t> t = {0, 0xD0, 0x07, 0};  // lock byte, marker, slot 0
  for (uint16_t s = 1; s <= 50; ++s) t.push_back(s == own ? 0 : allBits);
  return t;
}

TEST_F(NetworkTest, DiaFileByteForByte) {
  StartStation(3);
  Create(3);
  OpenShared();
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadBytes("NET.DIA"), FreshTable(kAllBits3, 3));
  BTCloseFileBlock(fb_);  // never locked: nothing written
  EXPECT_EQ(ReadBytes("NET.DIA"), FreshTable(kAllBits3, 3));
  // A table for ten stations is of the wrong size: repaired at the open.
  std::vector<uint8_t> small = {0, 0xD0, 0x07, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  WriteBytes("NET.DIA", small);
  OpenShared();
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadBytes("NET.DIA"), FreshTable(kAllBits3, 3));
  BTCloseFileBlock(fb_);
  // Journaled and shared: the lock empties the file to its one byte, the
  // close writes the table again.
  OpenShared(false, true);
  BTLockFileBlock(fb_);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadBytes("NET.DIA"), std::vector<uint8_t>{0});
  Insert(fb_);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(ReadBytes("NET.DIA").size(), 1u);
  BTCloseFileBlock(fb_);
  EXPECT_EQ(ReadBytes("NET.DIA"), FreshTable(kAllBits3, 3));
  // Not shared and not journaled: the file is not needed and goes.
  BTOpenFileBlock(fb_, "NET", false, false, false, false);
  EXPECT_FALSE(Exists("NET.DIA"));
}

TEST_F(NetworkTest, ReadOnlyOpenNeedsAValidTable) {
  StartStation(2);
  Create(1);
  OpenShared(true);
  EXPECT_EQ(IsamErrorNum, kErrReadOnlyDia);  // the DIA file would be created
  WriteBytes("NET.DIA", {0});
  OpenShared(true);
  EXPECT_EQ(IsamErrorNum, kErrReadOnlyDia);  // and given its table
  EXPECT_EQ(ReadBytes("NET.DIA"), std::vector<uint8_t>{0});
  OpenShared();
  BTCloseFileBlock(fb_);
  OpenShared(true);
  EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
}

TEST_F(NetworkTest, AStationHoldingTheLockExcludesTheOthers) {
  StartStation(2);
  Create(1);
  Station one(1, [](Station& self) {
    FileBlock fb = nullptr;
    self.Receive();
    BTOpenFileBlock(fb, "NET", false, false, false, true);
    BTLockFileBlock(fb);
    self.Send(IsamSucceeded ? 'L' : 'x');
    self.Receive();
    BTCloseFileBlock(fb);
    self.Send('D');
    return IsamSucceeded ? 0 : 1;
  });
  OpenShared();
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  one.Send('o');
  ASSERT_EQ(one.Receive(), 'L');
  FileBlock second = nullptr;
  BTOpenFileBlock(second, "NET", false, false, false, true);
  EXPECT_EQ(IsamErrorNum, kErrInUseElsewhere);
  auto start = std::chrono::steady_clock::now();
  BTLockFileBlock(fb_);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(IsamErrorNum, kErrLockBusy);
  EXPECT_EQ(IsamDosCode, platform::kDosLockViolation);
  // 1 + 75 tries, each failed one followed by a wait of 30 ms.
  EXPECT_GE(waited, std::chrono::milliseconds(76 * 30));
  Record r;
  BTReadRecord(fb_, 0, r.bytes, false);
  EXPECT_EQ(IsamErrorNum, kErrReadLockFailed);
  int32_t n = 0;
  BTLocateKey(fb_, 1, n, "A");
  EXPECT_EQ(IsamErrorNum, kErrReadLockFailed);
  BTReadRecord(fb_, 0, r.bytes, true);  // without the read lock
  EXPECT_TRUE(IsamSucceeded);
  one.Send('c');
  ASSERT_EQ(one.Receive(), 'D');
  EXPECT_EQ(one.Wait(), 0);
  BTLockFileBlock(fb_);
  EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
}

// A reader in the middle of an operation holds its slot inside the
// station area: the writer's lock waits for it, try after try.
TEST_F(NetworkTest, TheLockWaitsForAReaderToLetGo) {
  StartStation(1);
  Create(1);
  OpenShared();
  ASSERT_TRUE(IsamSucceeded);
  Station reader(2, [](Station& self) {
    // The slot of station 2, held the way its reading operation holds it.
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, "NET", true, false, false, true);
    if (!IsamSucceeded) return 1;
    IsamFileBlock* block = fb;
    if (!LockRegion(block->dia, 3 + 2, 1)) return 2;
    self.Send('h');
    platform::Delay(300);
    return UnlockRegion(block->dia, 3 + 2, 1) ? 0 : 3;
  });
  ASSERT_EQ(reader.Receive(), 'h');
  auto start = std::chrono::steady_clock::now();
  BTLockFileBlock(fb_);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_EQ(reader.Wait(), 0);
}

TEST_F(NetworkTest, ChangesReachTheOtherStationThroughItsSlot) {
  StartStation(2);
  Create(3);
  Station one(1, [](Station& self) {
    FileBlock fb = nullptr;
    self.Receive();
    BTOpenFileBlock(fb, "NET", false, false, false, true);
    BTLockFileBlock(fb);
    Record r;
    int32_t n = 0;
    BTInsertRecord(fb, n, r.bytes);
    BTInsertKey(fb, 2, n, "NEW");
    BTSyncFileBlock(fb);
    bool synced = IsamSucceeded;
    BTCloseFileBlock(fb);  // nothing left to announce
    self.Send(synced && IsamSucceeded ? 'S' : 'x');
    return 0;
  });
  OpenShared();
  ASSERT_TRUE(IsamSucceeded);
  // Fill the table's view and buffer pages of keys 1 and 2.
  BTLockFileBlock(fb_);
  int32_t n = Insert(fb_);
  BTInsertKey(fb_, 1, n, "K1");
  BTInsertKey(fb_, 2, n, "K2");
  BTCloseFileBlock(fb_);
  OpenShared();
  int32_t r = 0;
  BTLocateKey(fb_, 1, r, "K1");
  BTLocateKey(fb_, 2, r, "K2");
  ASSERT_TRUE(IsamSucceeded);
  one.Send('g');
  ASSERT_EQ(one.Receive(), 'S');
  // Station 1 announced the data header, key 2 and "changed" to us.
  std::vector<uint8_t> dia = ReadBytes("NET.DIA");
  EXPECT_EQ(dia.at(3 + 2), 0x15);
  EXPECT_EQ(dia.at(3 + 1), 0);
  // The next read re-reads the own slot, clears it, and re-reads only the
  // data header and key 2's header.
  platform::ArmFault("1000000:5");
  EXPECT_EQ(BTLiveRecordCount(fb_), 2);
  EXPECT_EQ(platform::FaultCount(), 5u);  // head, slot, clear, 2 headers
  platform::ArmFault("");
  EXPECT_EQ(ReadBytes("NET.DIA").at(3 + 2), 0);
  bool key1Buffered = false, key2Buffered = false;
  for (PageNode* node = PoolHead()->next;; node = node->next) {
    key1Buffered |= node->owner == fb_ && node->key == 1;
    key2Buffered |= node->owner == fb_ && node->key == 2;
    if (node == PoolHead()) break;
  }
  EXPECT_TRUE(key1Buffered);
  EXPECT_FALSE(key2Buffered);
  BTLocateKey(fb_, 2, r, "NEW");
  EXPECT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(r, 2);
  EXPECT_EQ(one.Wait(), 0);
}

TEST_F(NetworkTest, FailedUnlocksAndLocksHaveTheirNumbers) {
  StartStation(5);
  Create(1);
  // The open byte's release at the end of a shared open.
  platform::ArmFault("l2:33");
  OpenShared();
  EXPECT_EQ(IsamErrorNum, kErrOpenUnlockFailed);
  EXPECT_EQ(fb_, nullptr);
  OpenShared();
  ASSERT_TRUE(IsamSucceeded);
  // The own slot's release at the end of a reading operation.
  platform::ArmFault("l2:33");
  BTLiveRecordCount(fb_);
  EXPECT_EQ(IsamErrorNum, kErrReadUnlockFailed);
  // A reading operation that finds no table takes the fileblock lock to
  // write one: its release fails.
  WriteBytes("NET.DIA", {0});
  platform::ArmFault("l5:33");
  BTLiveRecordCount(fb_);
  EXPECT_EQ(IsamErrorNum, kErrUnlockFailed);
  // The fileblock lock's release at close.
  BTLockFileBlock(fb_);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  platform::ArmFault("l1:33");
  BTCloseFileBlock(fb_);
  EXPECT_EQ(IsamErrorNum, kErrCloseUnlock);
  ASSERT_NE(fb_, nullptr);  // still open and locked
  BTCloseFileBlock(fb_);
  EXPECT_TRUE(IsamSucceeded);
}

TEST_F(NetworkTest, DosErrorsOfASharedFileblock) {
  StartStation(6);
  Create(1);
  OpenShared();
  BTCloseFileBlock(fb_);
  // A DOS error inside a shared open is no other station's lock: it keeps
  // its number and its DOS code. A lock violation is one.
  platform::ArmFault("1:29");
  OpenShared();
  EXPECT_EQ(IsamErrorNum, kErrDos);
  EXPECT_EQ(IsamDosCode, platform::kDosWriteFault);
  platform::ArmFault("1:33");
  OpenShared();
  EXPECT_EQ(IsamErrorNum, kErrInUseElsewhere);
  OpenShared();
  ASSERT_TRUE(IsamSucceeded);
  // Past the refresh (the table head and the own slot), the record read.
  Record r;
  platform::ArmFault("3:29");
  BTReadRecord(fb_, 0, r.bytes, false);
  EXPECT_EQ(IsamErrorNum, kErrDosReadOnlyOrShared);
  BTCloseFileBlock(fb_);
  // The network's critical-error handler takes a drive that is not ready
  // before the engine's: a temporary network condition, not 10110.
  BTOpenFileBlock(fb_, "NET", false, false, false, false);
  platform::ArmFault("1:21");
  BTReadRecord(fb_, 0, r.bytes, false);
  EXPECT_EQ(IsamErrorNum, kErrDos);
  EXPECT_EQ(IsamDosCode, 0);  // a critical error leaves no DOS code
}

TEST_F(NetworkTest, NoMemoryForTheNetworkState) {
  StartStation(7);
  Create(2);
  // Room for the handle and its three descriptors, not for the state.
  int32_t taken = static_cast<int32_t>(sizeof(IsamFileBlock) + 3 * sizeof(IsamFileDesc));
  platform::SetFreeMemory(taken + static_cast<int32_t>(sizeof(IsamNetState)) - 1);
  OpenShared();
  EXPECT_EQ(IsamErrorNum, kErrNoNetMemory);
  EXPECT_EQ(fb_, nullptr);
  BTOpenFileBlock(fb_, "NET", false, false, false, false);  // needs no state
  EXPECT_TRUE(IsamSucceeded);
  platform::SetFreeMemory(-1);
}

// A journaled writer stops inside an operation; a read-only station meets
// its journal at the next refresh and cannot replay it.
TEST_F(NetworkTest, ReadOnlyStationCannotRollBack) {
  StartStation(2);
  Create(1);
  OpenShared();
  BTCloseFileBlock(fb_);
  Station writer(1, [](Station& self) {
    FileBlock fb = nullptr;
    self.Receive();
    BTOpenFileBlock(fb, "NET", false, false, true, true);
    BTLockFileBlock(fb);
    platform::ArmFault("w2:exit");  // after the journal's first record
    Record r;
    int32_t n = 0;
    BTInsertRecord(fb, n, r.bytes);
    return 1;
  });
  OpenShared(true);
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  writer.Send('w');
  EXPECT_EQ(writer.Wait(), platform::kFaultExitCode);
  EXPECT_EQ(ReadBytes("NET.DIA").size(), 1u + 34u);
  BTLiveRecordCount(fb_);
  EXPECT_EQ(IsamErrorNum, kErrReadOnlyRollback);
  BTCloseFileBlock(fb_);
  OpenShared();  // a station that may write repairs it
  ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
  EXPECT_EQ(BTLiveRecordCount(fb_), 0);
  EXPECT_EQ(ReadBytes("NET.DIA"), FreshTable(0x07, 2));
}

}  // namespace
