// The whole caller conversion: lists written by CFGDUMP and ROSTDUMP from a
// predecessor installation, loaded by ROSTLOAD.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/rostload/caller_files.h"
#include "tests/tools/rostload/rostload_child.h"

namespace rostload_test {
namespace {

std::vector<std::string> LiveNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& record : ReadCallerBase(folder).records)
    if (IsLive(record)) names.push_back(NameOf(record));
  return names;
}

// Every caller of a CFGDUMP list has its address and telephone numbers
// hidden and the time limit as its minutes; the work phone is a copy of the
// blank home phone, the data phone the entry's.
TEST(RostloadConversion, ListOfCfgdumpLoads) {
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / "CORVENTA.CNF",
                      "TIMELIMIT=45\r\n"
                      "USER=Petra Lindqvist;harbour;Y;100;555-0100\r\n"
                      "USER=John Smith;tulip7;n;20;\r\n");
  ASSERT_EQ(
      RunProgram({.program = HALB_BIN_CFGDUMP, .folder = dir.Path(), .mergeErrors = true}).exitCode,
      0);
  ASSERT_EQ(RunRostload(dir.Path()).exitCode, 0);
  const CallerBase base = ReadCallerBase(dir.Path());
  ASSERT_EQ(base.records.size(), 2u);
  EXPECT_EQ(WithoutStamp(base.records[0]), ExpectedCaller()
                                               .Text(field::kName, "PETRA LINDQVIST")
                                               .Text(field::kDataPhone, "555-0100")
                                               .Text(field::kPassword, "HARBOUR")
                                               .Int16(field::kSecurity, 100)
                                               .Byte(field::kAnsi, 1)
                                               .Int16(field::kAllowedMins, 45)
                                               .Bytes());
  EXPECT_EQ(WithoutStamp(base.records[1]), ExpectedCaller()
                                               .Text(field::kName, "JOHN SMITH")
                                               .Text(field::kPassword, "TULIP7")
                                               .Int16(field::kSecurity, 20)
                                               .Int16(field::kAllowedMins, 45)
                                               .Bytes());
  EXPECT_EQ(VerifyCallerBase(dir.Path()), "");
}

TEST(RostloadConversion, ListOfRostdumpLoads) {
  halbtest::ScratchFolder dir;
  const std::filesystem::path sample = std::filesystem::path(HALB_SOURCE_DIR) / "examples/legacy";
  for (const char* name : {"CORVENTA.CNF", "CORVUSRS.DAT"})
    std::filesystem::copy_file(sample / name, dir / name);
  ASSERT_EQ(RunProgram({.program = HALB_BIN_ROSTDUMP, .folder = dir.Path(), .mergeErrors = true})
                .exitCode,
            0);
  ASSERT_EQ(RunRostload(dir.Path()).exitCode, 0);
  EXPECT_EQ(LiveNames(dir.Path()),
            (std::vector<std::string>{"PETRA LINDQVIST", "JOHN SMITH", "MARY ANN JONES",
                                      "OLAV  VAN DER BERG"}));
  // The first block of the list: the entry's password, security and data
  // phone, the time limit, the legacy date in pieces, everything hidden.
  EXPECT_EQ(WithoutStamp(ReadCallerBase(dir.Path()).records[0]),
            ExpectedCaller()
                .Text(field::kName, "PETRA LINDQVIST")
                .Text(field::kDataPhone, "555-0100")
                .Text(field::kPassword, "HARBOUR")
                .Int16(field::kSecurity, 100)
                .Int16(field::kAllowedMins, 45)
                .Int16(field::kDateYear, 1991)
                .Int16(field::kDateMonth, 3)
                .Int16(field::kDateDay, 15)
                .Int16(field::kDateHour, 9)
                .Int16(field::kDateMin, 12)
                .Int16(field::kDateSec, 44)
                .Bytes());
  EXPECT_EQ(VerifyCallerBase(dir.Path()), "");
}

}  // namespace
}  // namespace rostload_test
