// The DOS file layer: error mapping, call recording, names, copy.
#include "isam/dos/dos_layer.h"

#include <gtest/gtest.h>

#include "isam/dos/error_numbers.h"
#include "isam/dos/file_names.h"
#include "isam/dos/status.h"
#include "platform/fault_injection.h"
#include "platform/process.h"
#include "tests/support/engine_fixture.h"

using namespace isam;

namespace {

class DosLayerTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    // The DOS code and call of the first failure stay until a reset, so a failure in an earlier
    // test would otherwise show up here.
    ResetStatus();
  }
  void TearDown() override {
    // The memory limit is process-wide, so one set by a test must not reach the next.
    platform::SetFreeMemory(-1);
    ScratchDir::TearDown();
  }
};

// Only a dot after the last separator, slash or backslash, starts an extension; the dot in "BBS.1"
// stays.
TEST(FileNamesTest, ForceExtension) {
  struct Case {
    const char* name;
    const char* extension;
    const char* result;
  } cases[] = {
      {"MAILFIL", "DAT", "MAILFIL.DAT"},
      {"C:\\BBS.1\\MAILFIL", "IX", "C:\\BBS.1\\MAILFIL.IX"},
      {"data/bbs.1/MAILFIL", "IX", "data/bbs.1/MAILFIL.IX"},
      {"MAILFIL.DAT", "SAV", "MAILFIL.SAV"},
      {"A.", "DIA", "A.DIA"},
  };
  for (const Case& c : cases) EXPECT_EQ(ForceExtension(c.name, c.extension), c.result) << c.name;
  // 70 characters plus ".DAT" would be 74; the result is cut to 64.
  EXPECT_EQ(ForceExtension(std::string(70, 'A'), "DAT").size(), 64u);
}

// Blanks are dropped, even inside a name, and a semicolon parts the data name from the index name.
// Without one, both get the same name.
TEST(FileNamesTest, SplitNames) {
  FileBaseNames both = SplitNames(" A.B ; C ");
  EXPECT_EQ(both.data, "A.B");
  EXPECT_EQ(both.index, "C");
  EXPECT_EQ(ForceExtension(both.data, "DAT"), "A.DAT");
  FileBaseNames one = SplitNames("MAIL FIL");
  EXPECT_EQ(one.data, "MAILFIL");
  EXPECT_EQ(one.index, "MAILFIL");
}

TEST_F(DosLayerTest, MissingFileAndFolder) {
  IsamFileRec f = MakeFileRec("NOFILE.DAT");
  EXPECT_FALSE(FileOpen(f, false, false));
  EXPECT_EQ(IsamErrorNum, kErrFileNotFound);
  EXPECT_EQ(IsamDosCode, 2);
  // 3Dh is the DOS open call and the low byte its mode: 02 here, 40 when both flags are true.
  EXPECT_EQ(IsamDosCall, 0x3D02);
  ResetStatus();
  IsamFileRec g = MakeFileRec("NODIR/NEW.DAT");
  EXPECT_FALSE(FileCreate(g));
  EXPECT_EQ(IsamErrorNum, kErrPathNotFound);
  EXPECT_FALSE(g.IsOpen());
}

// The error number follows the latest failure, while the DOS code and call stay with the first.
TEST_F(DosLayerTest, FirstFailingCallIsKept) {
  IsamFileRec f = MakeFileRec("NOFILE.DAT");
  IsamFileRec g = MakeFileRec("NODIR/NEW.DAT");
  EXPECT_FALSE(FileOpen(f, true, true));
  EXPECT_FALSE(FileCreate(g));
  EXPECT_EQ(IsamErrorNum, kErrPathNotFound);  // the last failure's number
  EXPECT_EQ(IsamDosCode, 2);                  // the first failure's code and call
  EXPECT_EQ(IsamDosCall, 0x3D40);
}

TEST_F(DosLayerTest, ReadExactShortAndPieces) {
  IsamFileRec f = MakeFileRec("F.DAT");
  ASSERT_TRUE(FileCreate(f));
  // More than a 16-bit DOS byte count can express, so the transfer can't be a single DOS call.
  std::vector<uint8_t> big(150000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(FileWriteAt(f, 10, big.data(), static_cast<uint32_t>(big.size())));
  std::vector<uint8_t> back(big.size());
  ASSERT_TRUE(FileReadAt(f, 10, back.data(), static_cast<uint32_t>(back.size())));
  EXPECT_EQ(back, big);
  // The file ends at 150010, so only 10 of the 100 bytes are there. DOS itself reports no error
  // for that, hence code 0.
  EXPECT_FALSE(FileReadAt(f, 150000, back.data(), 100));
  EXPECT_EQ(IsamErrorNum, kErrShortRead);
  EXPECT_EQ(IsamDosCode, 0);
  ResetStatus();
  // Clears bytes 5 to 3004, inside the file, so the size must not change.
  ASSERT_TRUE(FileWriteZeros(f, 5, 3000));
  uint32_t size = 0;
  ASSERT_TRUE(FileSize(f, size));
  EXPECT_EQ(size, 150010u);
  ASSERT_TRUE(FileReadAt(f, 0, back.data(), 3010));
  for (int i = 5; i < 3005; ++i) ASSERT_EQ(back[i], 0) << i;
  // Starts as true so that the check proves FileCommit sets it.
  bool reopened = true;
  EXPECT_TRUE(FileCommit(f, false, reopened));
  EXPECT_FALSE(reopened);
  EXPECT_TRUE(FileClose(f));
  // The first close gives up the handle, so a second one fails instead of closing something else.
  EXPECT_FALSE(FileClose(f));
  EXPECT_EQ(IsamErrorNum, kErrBadHandle);
}

// A record or header transfer is one counted platform call that leaves the
// file position alone; a failure records the read or write call, and a
// position no DOS file reaches the seek.
TEST_F(DosLayerTest, PositionedTransfersAreOneCallEach) {
  IsamFileRec f = MakeFileRec("F.DAT");
  ASSERT_TRUE(FileCreate(f));
  const uint8_t record[4] = {1, 2, 3, 4};
  // The plan's count is far beyond the two transfers, so nothing fails and FaultCount just counts
  // them.
  platform::ArmFault("1000000:5");
  ASSERT_TRUE(FileWriteAt(f, 8, record, 4));
  uint8_t back[4] = {};
  ASSERT_TRUE(FileReadAt(f, 8, back, 4));
  EXPECT_EQ(platform::FaultCount(), 2u);
  EXPECT_EQ(back[3], 4);
  // Starts at 99 so that the 0 must come from the seek; both transfers were at offset 8, yet the
  // position hasn't moved.
  uint32_t at = 99;
  ASSERT_EQ(platform::DosSeek(f.handle, 0, platform::kFromCurrent, at), 0);
  EXPECT_EQ(at, 0u);
  // The first two plans make the write (40h) and the read (3Fh) fail with the given code. The last
  // two arm nothing: a position above 32 bits or below zero is refused as a failed seek (42h) with
  // code 25.
  struct Case {
    const char* plan;
    bool write;
    int64_t position;
    uint16_t call;
    int16_t code;
  } cases[] = {
      {"w1:29", true, 8, 0x4000, 29},
      {"1:30", false, 8, 0x3F00, 30},
      {"", true, int64_t{UINT32_MAX} + 1, 0x4200, 25},
      {"", false, -1, 0x4200, 25},
  };
  for (const Case& c : cases) {
    // Without this, each later case would still see the first case's call and code.
    ResetStatus();
    platform::ArmFault(c.plan);
    EXPECT_FALSE(c.write ? FileWriteAt(f, c.position, record, 4)
                         : FileReadAt(f, c.position, back, 4));
    EXPECT_EQ(IsamDosCall, c.call) << c.plan;
    EXPECT_EQ(IsamDosCode, c.code) << c.plan;
  }
  // Disarmed so that the close, and later tests, run without a fault.
  platform::ArmFault("");
  EXPECT_TRUE(FileClose(f));
}

TEST_F(DosLayerTest, CriticalErrorFailsTheCallWith10110) {
  IsamFileRec f = MakeFileRec("NOFILE.DAT");
  // The file is missing too, yet the flag decides the error number. The failing call also clears
  // the flag, so it counts once.
  gCriticalError = true;
  EXPECT_FALSE(FileOpen(f, false, false));
  EXPECT_EQ(IsamErrorNum, kErrDriveNotReady);
  EXPECT_EQ(IsamDosCode, 0);  // the DOS code is not looked at
  EXPECT_FALSE(gCriticalError);
  ResetStatus();
  // The network flag gives the general DOS error instead of the drive error.
  gNetworkCritical = true;
  EXPECT_FALSE(FileOpen(f, false, false));
  EXPECT_EQ(IsamErrorNum, kErrDos);
}

TEST_F(DosLayerTest, DriveNotReadyFromThePlatformGives10110) {
  // A device without a controlling terminal reports "no such device".
  platform::DosHandle h = platform::kNoHandle;
  // Probes the platform directly first; where the open succeeds, the handle is closed and the test
  // skipped, as the error can't be produced.
  if (platform::DosOpen("/dev/tty", platform::kReadWrite, h) != platform::kDosDriveNotReady) {
    if (h != platform::kNoHandle) platform::DosClose(h);
    GTEST_SKIP() << "this process has a terminal";
  }
  IsamFileRec f = MakeFileRec("/dev/tty");
  EXPECT_FALSE(FileOpen(f, false, false));
  EXPECT_EQ(IsamErrorNum, kErrDriveNotReady);
}

TEST_F(DosLayerTest, CopyFile) {
  WriteBytes("SRC.DAT", std::vector<uint8_t>(70000, 0x5A));
  // With true the source is deleted after the copy; the later copy passes false.
  ASSERT_TRUE(CopyFile("SRC.DAT", "DST.DAT", true));
  EXPECT_EQ(ReadBytes("DST.DAT"), std::vector<uint8_t>(70000, 0x5A));
  EXPECT_FALSE(Exists("SRC.DAT"));
  platform::SetFreeMemory(5000);  // a buffer of 4096 bytes
  ASSERT_TRUE(CopyFile("DST.DAT", "TWO.DAT", false));
  EXPECT_EQ(ReadBytes("TWO.DAT").size(), 70000u);
  // Too little for a copy buffer: the call fails with its own error number and leaves no target
  // behind.
  platform::SetFreeMemory(1500);
  EXPECT_FALSE(CopyFile("DST.DAT", "THREE.DAT", false));
  EXPECT_EQ(IsamErrorNum, kErrCopyMemory);
  EXPECT_FALSE(Exists("THREE.DAT"));
}

TEST_F(DosLayerTest, RenameNeverReplaces) {
  WriteBytes("A.DAT", {1});
  WriteBytes("B.DAT", {2});
  IsamFileRec a = MakeFileRec("A.DAT");
  // The target exists, so the rename fails and B.DAT keeps its content. A missing source gives a
  // different number, file not found.
  EXPECT_FALSE(FileRename(a, "B.DAT"));
  EXPECT_EQ(IsamErrorNum, kErrDos);
  EXPECT_EQ(ReadBytes("B.DAT"), std::vector<uint8_t>{2});
  ResetStatus();
  IsamFileRec missing = MakeFileRec("C.DAT");
  EXPECT_FALSE(FileRename(missing, "D.DAT"));
  EXPECT_EQ(IsamErrorNum, kErrFileNotFound);
}

}  // namespace
