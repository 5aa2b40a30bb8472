// A fileblock without the journal, whose records and keys are synced in
// batches, across a power cut at every change and commit: the next open
// finds a sound fileblock, or one marked for a rebuild that then is, and
// every record of every batch whose sync had returned is there with its
// keys.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "isam/dos/error_numbers.h"
#include "platform/dos_file.h"
#include "platform/fault_injection.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/fileblock_image.h"

namespace {

constexpr int32_t kMinimalPool = IsamMinimalPool;
constexpr int32_t kRecordLength = 40;
constexpr const char* kName = "SYNCED";
constexpr const char* kReturned = "RETURNED";  // the batches whose sync returned
constexpr int kStored = 60;
constexpr int kBatches = 4, kPerBatch = 3;

std::string Key1(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "K%05d", i * 2);
  return text;
}

std::string Record(int i) {
  std::string record(kRecordLength, static_cast<char>(i));
  std::memset(record.data(), 0, 4);
  std::string k1 = Key1(i), k2 = "G" + std::to_string(i % 5);
  record.replace(4, 8, k1 + std::string(8 - k1.size(), ' '));
  record.replace(12, 3, k2 + std::string(3 - k2.size(), ' '));
  return record;
}

std::string KeyOf(const void* record, int16_t key) {
  const char* r = static_cast<const char*>(record);
  std::string text = key == 1 ? std::string(r + 4, 8) : std::string(r + 12, 3);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

const std::vector<IsamKeyDef>& Defs() {
  static const std::vector<IsamKeyDef> defs = [] {
    std::vector<IsamKeyDef> d(100, IsamKeyDef{0, 0});
    d[0] = IsamKeyDef{8, 0};
    d[1] = IsamKeyDef{3, 1};
    return d;
  }();
  return defs;
}

void Store(FileBlock fb, int i) {
  const std::string record = Record(i);
  int32_t n = 0;
  BTInsertRecord(fb, n, record.data());
  BTInsertKey(fb, 1, n, KeyOf(record.data(), 1));
  BTInsertKey(fb, 2, n, KeyOf(record.data(), 2));
}

class SyncPowerCut : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    BTInitIsam(0, kMinimalPool, 8);
    BTCreateFileBlock(kName, kRecordLength, 2, Defs().data());
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, kName, false, false, false, false);
    for (int i = 1; i <= kStored; ++i) Store(fb, i * 3);  // room between the keys
    BTCloseFileBlock(fb);
    ASSERT_TRUE(IsamSucceeded) << IsamErrorNum;
    BTReleaseIsam();
    dat_ = ReadBytes(std::string(kName) + ".DAT");
    ix_ = ReadBytes(std::string(kName) + ".IX");
  }

  // The batches stored in a child whose power fails at its n-th change or
  // commit (`action`: cut or torn); true when it failed.
  bool CutAt(int n, const std::string& action) {
    WriteBytes(std::string(kName) + ".DAT", dat_);
    WriteBytes(std::string(kName) + ".IX", ix_);
    std::filesystem::remove(kReturned);
    pid_t pid = fork();
    if (pid == 0) {
      platform::ArmFault("p" + std::to_string(n) + ":" + action);
      BTInitIsam(0, kMinimalPool, 8);
      FileBlock fb = nullptr;
      BTOpenFileBlock(fb, kName, false, false, false, false);
      for (int b = 1; b <= kBatches; ++b) {
        for (int i = 1; i <= kPerBatch; ++i) Store(fb, 1000 + b * 10 + i);
        BTSyncFileBlock(fb);
        if (!IsamSucceeded) _exit(1);
        std::ofstream(kReturned) << b;
      }
      platform::DosHandle after = platform::kNoHandle;
      platform::DosCreate("AFTER", after);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1);
    return WEXITSTATUS(status) == platform::kFaultExitCode;
  }

  // Empty when the fileblock opens (after the rebuild it may ask for) with
  // sound files and every record stored before the cut found by its keys.
  std::string Check(int returned) {
    BTInitIsam(0, kMinimalPool, 8);
    FileBlock fb = nullptr;
    BTOpenFileBlock(fb, kName, false, false, false, false);
    if (!IsamSucceeded && IsamErrorNum == isam::kErrMustRebuild) {
      BTRegenerateDefault(kName, kRecordLength, 2, Defs().data(), KeyOf);
      BTOpenFileBlock(fb, kName, false, false, false, false);
    }
    std::string problem =
        IsamSucceeded ? Stored(fb, returned) : "open " + std::to_string(IsamErrorNum);
    if (fb != nullptr) BTCloseFileBlock(fb);
    BTReleaseIsam();
    std::vector<std::string> problems;
    ReadFileBlockImage(kName, problems);
    return problem.empty() && !problems.empty() ? problems.front() : problem;
  }

  static std::string Stored(FileBlock fb, int returned) {
    std::vector<int> expected;
    for (int i = 1; i <= kStored; ++i) expected.push_back(i * 3);
    for (int b = 1; b <= returned; ++b)
      for (int i = 1; i <= kPerBatch; ++i) expected.push_back(1000 + b * 10 + i);
    for (int i : expected) {
      const std::string record = Record(i);
      int32_t n = 0;
      BTResetKeyPath(fb, 1);
      BTLocateKey(fb, 1, n, KeyOf(record.data(), 1));
      if (!IsamSucceeded) return "record " + std::to_string(i) + " not found by key 1";
      std::string read(kRecordLength, '\0');
      BTReadRecord(fb, n, read.data(), false);
      if (read != record) return "record " + std::to_string(i) + " differs";
      BTResetKeyPath(fb, 2);
      BTLocateKey(fb, 2, n, KeyOf(record.data(), 2));
      if (!IsamSucceeded) return "record " + std::to_string(i) + " not found by key 2";
    }
    return EveryLiveRecordKeyed(fb);
  }

  // Nothing half stored: a record that is there has its keys.
  static std::string EveryLiveRecordKeyed(FileBlock fb) {
    std::vector<std::string> problems;
    const FileBlockImage image = ReadFileBlockImage(kName, problems);
    for (const auto& [n, bytes] : image.records) {
      int32_t found = 0;
      const std::string key = KeyOf(bytes.data(), 1);
      BTResetKeyPath(fb, 1);
      BTLocateKey(fb, 1, found, key);
      if (!IsamSucceeded || found != n) return "record " + std::to_string(n) + " without its key";
    }
    return "";
  }

  std::vector<uint8_t> dat_, ix_;
};

TEST_F(SyncPowerCut, AtEveryChangeAndCommit) {
  for (const char* action : {"cut", "torn"}) {
    int points = 0;
    for (int n = 1; CutAt(n, action); ++n, ++points) {
      int returned = 0;
      std::ifstream(kReturned) >> returned;
      ASSERT_EQ(Check(returned), "") << action << " at " << n << ", " << returned << " synced";
    }
    EXPECT_GT(points, kBatches * kPerBatch * 3) << action;
    std::printf("synced batches, %s: %d power cuts\n", action, points);
  }
}

}  // namespace
