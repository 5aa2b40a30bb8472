// The fault seam: what a power cut leaves of the writes made before it, and
// the aiming and counting of plans.
#include "platform/fault_injection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/dos_file.h"
#include "platform/region_lock.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace platform;

// Each test starts with a file F of 1024 'A's that counts as safely on disk, so whatever a cut
// takes back shows as 'A' again.
class FaultSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("F", std::string(1024, 'A'));  // on disk before the arming
  }
  void TearDown() override { ArmFault(""); }

  std::string F(const std::string& name = "F") const { return dir_.File(name); }

  // Runs `body` in a child armed with `plan`; its exit code.
  template <typename Body>
  int InChild(const std::string& plan, Body body) {
    // An injected power cut ends the process, so the body runs in a child. Exit code 1 means the
    // plan was refused, 2 that a step of the body failed, 0 that all went through, and
    // kFaultExitCode that the fault struck. Both ways out use _exit, so the child does not run the
    // test program's own exit work.
    pid_t pid = fork();
    if (pid == 0) {
      if (!ArmFault(plan)) _exit(1);
      _exit(body() ? 0 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  bool WriteAt(DosHandle h, int64_t at, const std::string& bytes) {
    // Only the write counts as a change for a w plan, not the seek before it. Writing no bytes
    // sets the file's end at the position, as DOS does, which is how Scenario cuts F to 700.
    uint32_t pos = 0, done = 0;
    return DosSeek(h, at, kFromStart, pos) == kDosOk &&
           DosWrite(h, bytes.data(), static_cast<uint32_t>(bytes.size()), done) == kDosOk &&
           done == bytes.size();
  }

  // Changes 1 to 7 (w1 ... w7): F gets B, a commit, C, a cut to 700 and
  // D beyond its end; G is created and written twice. F is committed by
  // DosCommit, or by `duplicate`-and-close.
  bool Scenario(bool duplicate) {
    DosHandle f = kNoHandle, g = kNoHandle;
    // The steps are joined by &&, so their order is the numbering: B is w1, C w2, the cut w3, D
    // w4, the creation of G w5, and its two writes w6 and w7. The commit after B has no w number.
    return DosOpen(F(), kReadWrite, f) == kDosOk && WriteAt(f, 0, std::string(600, 'B')) &&
           (duplicate ? DuplicateAndClose(f) : Commit(f)) &&
           WriteAt(f, 100, std::string(10, 'C')) && WriteAt(f, 700, "") &&
           WriteAt(f, 2000, std::string(100, 'D')) && DosCreate(F("G"), g) == kDosOk &&
           WriteAt(g, 0, "new") && WriteAt(g, 3, "more") && DosClose(f) == kDosOk &&
           DosClose(g) == kDosOk;
  }
  bool Commit(DosHandle h) { return DosCommit(h) == kDosOk; }
  // Closing a second handle to the same file commits what was written through the first, which
  // stays open.
  bool DuplicateAndClose(DosHandle h) {
    DosHandle copy = kNoHandle;
    return DosDuplicate(h, copy) == kDosOk && DosClose(copy) == kDosOk;
  }
  // The handle is taken by reference because the reopened file may get a different one.
  bool PlainCloseAndReopen(DosHandle& h) {
    return DosClose(h) == kDosOk && DosOpen(F(), kReadWrite, h) == kDosOk;
  }

  halbtest::ScratchFolder dir_;
};

// 600 bytes of B over the 1024 of A, as F stood at the commit.
const std::string kCommitted = std::string(600, 'B') + std::string(424, 'A');
// C covers 100 to 109 and the cut ends the file at 700, so 100 A's remain after the B's. D starts
// at 2000, the gap of 1300 bytes reads as zeros, and the file ends at 2100.
const std::string kAllWritten = std::string(100, 'B') + std::string(10, 'C') +
                                std::string(490, 'B') + std::string(100, 'A') +
                                std::string(1300, '\0') + std::string(100, 'D');

struct CutCase {
  const char* plan;
  int exitCode;
  std::string f, g;
};

TEST_F(FaultSeam, PowerCutLeavesOnlyWhatWasCommitted) {
  // D covers 2000 to 2099 and crosses the sector border at 2048, so its first 48 bytes survive:
  // 1024 + 976 + 48 = 2048. The C's and the cut to 700 were not committed and are undone.
  const std::string torn = kCommitted + std::string(976, '\0') + std::string(48, 'D');
  const CutCase cases[] = {
      {"", 0, kAllWritten, "newmore"},
      {"w7:exit", kFaultExitCode, kAllWritten, "new"},
      {"w7:cut", kFaultExitCode, kCommitted, ""},
      // F's last write (D) is torn at 2048; G's lies in one sector.
      {"w7:torn", kFaultExitCode, torn, "new"},
      {"w2:cut", kFaultExitCode, kCommitted, "<none>"},
      {"w1:cut", kFaultExitCode, std::string(1024, 'A'), "<none>"},
      // p counts the commit too: the power fails before it.
      {"p2:cut", kFaultExitCode, std::string(1024, 'A'), "<none>"},
      {"p3:cut", kFaultExitCode, kCommitted, "<none>"},
  };
  for (const CutCase& c : cases) {
    // The child changes real files, so F is put back and G removed before each case.
    dir_.Write("F", std::string(1024, 'A'));
    std::remove(F("G").c_str());
    EXPECT_EQ(InChild(c.plan, [&] { return Scenario(false); }), c.exitCode) << c.plan;
    EXPECT_EQ(dir_.Read("F"), c.f) << c.plan;
    // The marker keeps a missing G apart from one that exists but is empty, as after w7:cut, where
    // the creation stays and the data goes.
    EXPECT_EQ(DosFileExists(F("G")) ? dir_.Read("G") : "<none>", c.g) << c.plan;
  }
}

TEST_F(FaultSeam, CloseOfADuplicateCommitsAndAPlainCloseDoesNot) {
  EXPECT_EQ(InChild("w7:cut", [&] { return Scenario(true); }), kFaultExitCode);
  EXPECT_EQ(dir_.Read("F"), kCommitted);
  dir_.Write("F", std::string(1024, 'A'));
  // The first write is w1 and the one after reopening is w2, where the power fails. F is all A
  // again, so the plain close in between committed nothing.
  EXPECT_EQ(InChild("w2:cut",
                    [&] {
                      DosHandle f = kNoHandle;
                      return DosOpen(F(), kReadWrite, f) == kDosOk && WriteAt(f, 0, "B") &&
                             PlainCloseAndReopen(f) && WriteAt(f, 1, "C");
                    }),
            kFaultExitCode);
  EXPECT_EQ(dir_.Read("F"), std::string(1024, 'A'));
}

// Renamed and deleted files: metadata is on disk at once, the data of a
// renamed file is still taken back under its new name.
TEST_F(FaultSeam, RenameAndDeleteStayAndTheRenamedFileLosesItsWrites) {
  dir_.Write("E", "old");
  EXPECT_EQ(InChild("w4:cut",
                    [&] {
                      // The write is w1, the rename w2, the delete w3 and the creation of Z w4, so
                      // the cut strikes after the first three are done.
                      DosHandle f = kNoHandle, z = kNoHandle;
                      return DosOpen(F(), kReadWrite, f) == kDosOk && WriteAt(f, 0, "XYZ") &&
                             DosClose(f) == kDosOk && DosRename(F(), F("H")) == kDosOk &&
                             DosDelete(F("E")) == kDosOk && DosCreate(F("Z"), z) == kDosOk;
                    }),
            kFaultExitCode);
  EXPECT_FALSE(DosFileExists(F("F")));
  EXPECT_FALSE(DosFileExists(F("E")));
  EXPECT_EQ(dir_.Read("H"), std::string(1024, 'A'));
}

TEST_F(FaultSeam, PositionedWritesAreTakenBackToo) {
  // The empty write in the middle is the second change, so the cut falls on the third, and the
  // four bytes at 1000 are taken back.
  EXPECT_EQ(InChild("w3:cut",
                    [&] {
                      DosHandle f = kNoHandle;
                      uint32_t done = 0;
                      return DosOpen(F(), kReadWrite, f) == kDosOk &&
                             DosWriteAt(f, 1000, "XYZW", 4, done) == kDosOk &&
                             DosWriteAt(f, 0, "", 0, done) == kDosOk &&  // counted, writes nothing
                             DosWriteAt(f, 10, "Q", 1, done) == kDosOk;
                    }),
            kFaultExitCode);
  EXPECT_EQ(dir_.Read("F"), std::string(1024, 'A'));
}

TEST_F(FaultSeam, AimedPlanCountsOnlyItsFileAndRepeats) {
  DosHandle f = kNoHandle, g = kNoHandle;
  // From the second change on, each one fails with code 29, but only for F; the name in the plan
  // matches without regard to case.
  ASSERT_TRUE(ArmFault("w2+:29@f"));
  uint32_t done = 0;
  ASSERT_EQ(DosCreate(F("G"), g), kDosOk);
  ASSERT_EQ(DosOpen(F(), kReadWrite, f), kDosOk);
  EXPECT_EQ(DosWrite(g, "x", 1, done), kDosOk);
  EXPECT_EQ(DosWrite(f, "x", 1, done), kDosOk);  // the first change of F
  EXPECT_EQ(DosWrite(f, "x", 1, done), kDosWriteFault);
  EXPECT_EQ(DosWrite(g, "x", 1, done), kDosOk);
  EXPECT_EQ(DosWrite(f, "x", 1, done), kDosWriteFault);
  // A delete is a change of its file as well, and the plan still holds after it has struck before.
  EXPECT_EQ(DosDelete(F()), kDosWriteFault);
  // Three writes to F and its delete. The first write counts though it succeeded; the two writes
  // to G do not.
  EXPECT_EQ(FaultCount(), 4u);
  ArmFault("");
  DosClose(f);
  DosClose(g);
}

TEST_F(FaultSeam, LetterAAlsoCountsOpenSeekAndClose) {
  struct Case {
    const char* plan;
    uint16_t open, seek, close;
  };
  // Open, seek and close are numbers 1, 2 and 3 under the letter a. Without a letter none of them
  // counts, so the last plan never strikes.
  const Case cases[] = {{"a1:5", 5, 0, 0}, {"a2:6", 0, 6, 0}, {"a3:6", 0, 0, 6}, {"1:6", 0, 0, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(ArmFault(c.plan));
    DosHandle f = kNoHandle;
    uint32_t pos = 0;
    EXPECT_EQ(DosOpen(F(), kReadOnly, f), c.open) << c.plan;
    if (f == kNoHandle) continue;
    EXPECT_EQ(DosSeek(f, 0, kFromEnd, pos), c.seek) << c.plan;
    EXPECT_EQ(DosClose(f), c.close) << c.plan;
    ArmFault("");
    // When the plan made the close fail, the handle is closed again with no fault armed, so that
    // it does not stay open.
    if (c.close != 0) DosClose(f);
  }
}

// True when another open file may not take byte `offset` of `path`.
bool ByteHeldElsewhere(const std::string& path, off_t offset) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  bool held = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) != 0;
  if (fd >= 0) close(fd);
  return held;
}

// The child's operations: a delete that fails (w1), a create (w2), a lock
// (l1, r1), a shared mark (r2), a write (w3).
bool StopScenario(const std::string& f, const std::string& g) {
  DosHandle fh = kNoHandle, gh = kNoHandle;
  uint32_t done = 0;
  return DosOpen(f, kReadWrite, fh) == kDosOk && DosDelete(f + ".missing") != kDosOk &&
         DosCreate(g, gh) == kDosOk && DosLockRegion(fh, 0, 1) == kDosOk &&
         DosShareRegion(fh, 100, 1) == kDosOk && DosWrite(gh, "x", 1, done) == kDosOk;
}

TEST_F(FaultSeam, StopFreezesRightAfterTheOperationThatSucceeds) {
  struct Case {
    const char* plan;
    std::string g;
    bool lockHeld, markHeld;
  };
  const Case cases[] = {
      {"w1:stop", "", false, false},  // the failed delete hands the stop on to the create
      {"w2:stop", "", false, false}, {"l1:stop@F", "", true, false}, {"r1:stop", "", true, false},
      {"r2:stop@f", "", true, true}, {"w3:stop", "x", true, true},
  };
  // At the stop: G's bytes, F's byte 0 (locked) and byte 100 (shared) held.
  for (const Case& c : cases) {
    std::remove(F("G").c_str());
    pid_t pid = fork();
    if (pid == 0) {
      if (!ArmFault(c.plan)) _exit(1);
      _exit(StopScenario(F(), F("G")) ? 0 : 2);
    }
    int status = 0;
    waitpid(pid, &status, WUNTRACED);
    const bool stopped = WIFSTOPPED(status);
    EXPECT_TRUE(stopped) << c.plan;
    EXPECT_EQ(DosFileExists(F("G")) ? dir_.Read("G") : "<none>", c.g) << c.plan;
    EXPECT_EQ(ByteHeldElsewhere(F(), 0), c.lockHeld) << c.plan;
    EXPECT_EQ(ByteHeldElsewhere(F(), 100), c.markHeld) << c.plan;
    kill(pid, SIGCONT);
    if (stopped) waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.plan;
    EXPECT_EQ(dir_.Read("G"), "x") << c.plan;
  }
}

TEST_F(FaultSeam, PlansThatCannotBeRead) {
  for (const char* plan : {"x1:5", "w0:5", "w1:0", "w1+:cut", "w1+:stop", "w1:5@", "1", "w1:torn2"})
    EXPECT_FALSE(ArmFault(plan)) << plan;
}

}  // namespace
