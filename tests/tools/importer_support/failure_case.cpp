/*
 * Builds the situations in which an importer must stop or recover, runs the importer over them and
 * checks output, exit code and the files left behind. The table of failing starts is only data:
 * each row carries a setup step, an environment and the expected text, and ExpectFailure plays one
 * row. The other checks prepare their own folder, some with a first good run that stores a
 * database, then damage a file or inject a fault and run again. They share no state, since each
 * works in scratch folders of its own, and the folder must be ready before the importer starts.
 */
#include "tests/tools/importer_support/failure_case.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "isam/isam.h"
#include "tests/support/files.h"
#include "tests/tools/importer_support/record_bytes.h"
#include "tests/tools/importer_support/stored_base.h"

namespace importer_test {
namespace {

// Where the data header holds the record length.
constexpr size_t kRecordLengthOffset = 12;

// Ends right before the error number; the rows append the number and two line ends.
const std::string kNoEngine = "\nBTInitIsam failed. Not enough memory available\nIsamErrorNum = ";

// A data file that states no records and `keyCount` keys.
std::string EmptyHeader(const Importer& importer, int32_t keyCount) {
  return DataHeader(importer.recordSize, 0, keyCount);
}

}  // namespace

// The rows outlive this call, so the setup lambdas capture their strings by value; a captured
// reference to a local would dangle by the time a test runs the setup.
std::vector<Failure> FailuresOfAStart(const Importer& importer) {
  const std::string index = importer.File(".IX"), data = importer.File(".DAT");
  // The line below a failure that names its file and DOS error.
  const std::string diaDenied = importer.File(".DIA") + ": access denied (DOS error 5)\n";
  // A header of 101 keys fills a whole record of the program.
  const std::string damaged =
      EmptyHeader(importer, 101) + std::string(importer.recordSize - 21, '\0');
  // The key count is right here and nothing follows the header, so it is the length that makes the
  // rebuild fail, with a short read, and not the key check of the damaged header above.
  const std::string unreadable = EmptyHeader(importer, importer.keyCount);
  return {
      Failure{"UnknownNetworkType",
              Nothing,
              {"HALB_NETTYPE=7"},
              kNoEngine + std::to_string(IsamErrBadNetType) + "\n\n",
              1},
      Failure{"UnreadableNetworkType",
              Nothing,
              {"HALB_NETTYPE=two"},
              kNoEngine + std::to_string(IsamErrBadNetType) + "\n\n",
              1},
      Failure{"NoMemoryForThePool",
              Nothing,
              {"HALB_FREE_MEMORY=100"},
              kNoEngine + std::to_string(IsamErrTooFewBuffers) + "\n\n",
              1},
      Failure{"CreateFails",
              [index](const halbtest::ScratchFolder& d) {
                std::filesystem::create_directory(d / index);
              },
              {},
              "\nBTCreateFileBlock failed.\nIsamErrorNum = " + std::to_string(IsamErrDos) + "\n" +
                  importer.File(".IX$") + ": access denied (DOS error 5)\n\n",
              1},
      // On a network only another station's lock is busy: any other failure
      // of the open is reported with its number.
      Failure{"LockCallFailsOnANetwork",
              Nothing,
              {"HALB_NETTYPE=2", "HALB_STATION=1", "HALB_FAULT=l1+:5"},
              "\nBTOpenFileBlock failed.\nIsamErrorNum = " + std::to_string(IsamErrDos) + "\n" +
                  diaDenied + "\n",
              1},
      Failure{"DiaFileThatCannotBeOpenedOnANetwork",
              [dia = importer.File(".DIA")](const halbtest::ScratchFolder& d) {
                std::filesystem::create_directory(d / dia);
              },
              {"HALB_NETTYPE=2", "HALB_STATION=1"},
              "\nBTOpenFileBlock failed.\nIsamErrorNum = " + std::to_string(IsamErrDos) + "\n" +
                  diaDenied + "\n",
              1},
      Failure{"OpenFailsOnADamagedHeader",
              [data, damaged](const halbtest::ScratchFolder& d) {
                // The padding to a whole record matters: a data file even one byte shorter than a
                // record is made anew instead of refused, as ExpectTooShortDataFileMadeAnew
                // checks.
                halbtest::WriteFile(d / data, damaged);
              },
              {},
              "\nBTOpenFileBlock failed.\nIsamErrorNum = " +
                  std::to_string(IsamErrHeaderTooManyKeys) + "\n\n",
              1},
      // A saved file too short for a record: the rebuild from it fails.
      Failure{"RebuildFailsBeforeTheImport",
              [saved = importer.File(".SAV"), unreadable](const halbtest::ScratchFolder& d) {
                halbtest::WriteFile(d / saved, unreadable);
              },
              {},
              "\n" + importer.RebuildError() +
                  "\nIsamErrorNum = " + std::to_string(IsamErrShortRead) + "\n",
              1},
  };
}

// The list is written before the setup, so a row's setup may still replace it. The output is
// compared whole, so a surplus line fails the test as much as a missing one.
void ExpectFailure(const Importer& importer, const std::string& list, const Failure& failure) {
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / importer.listName, list);
  failure.setup(dir);
  const halbtest::RunResult run = RunImporter(importer, dir.Path(), failure.env);
  EXPECT_EQ(run.out, importer.banner() + failure.shown);
  EXPECT_EQ(run.exitCode, failure.exitCode);
}

void ExpectFailedRebuildKeepsTheSavedFile(const Importer& importer, const std::string& list) {
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / importer.listName, list);
  const std::string data = EmptyHeader(importer, importer.keyCount);
  halbtest::WriteFile(dir / importer.File(".SAV"), data);
  // The second run starts from what the first one left, so it also shows that a failed rebuild
  // leaves nothing that changes the outcome of the next.
  for (int run = 1; run <= 2; ++run) {
    const halbtest::RunResult result = RunImporter(importer, dir.Path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, importer.banner() + "\n" + importer.RebuildError() +
                              "\nIsamErrorNum = " + std::to_string(IsamErrShortRead) + "\n");
    EXPECT_EQ(halbtest::ReadFile(dir / importer.File(".SAV")), data) << "run " << run;
  }
}

void ExpectTooShortDataFileMadeAnew(const Importer& importer, const std::string& list,
                                    int32_t blocks) {
  const std::string header = EmptyHeader(importer, importer.keyCount);
  // The sizes are an empty file, a bare header and one byte less than a record, the longest that
  // still counts as too short.
  for (size_t size : {size_t{0}, header.size(), importer.recordSize - 1}) {
    halbtest::ScratchFolder dir;
    halbtest::WriteFile(dir / importer.listName, list);
    // Padding first and cutting afterwards serves all sizes with one expression. With a header of
    // 21 bytes and records of 100, size 99 gives 120 bytes cut to 99: the header and 78 zeros;
    // size 0 gives an empty file.
    halbtest::WriteFile(dir / importer.File(".DAT"),
                        (header + std::string(size, '\0')).substr(0, size));
    halbtest::WriteFile(dir / importer.File(".IX"), "damaged");
    const halbtest::RunResult run = RunImporter(importer, dir.Path());
    EXPECT_EQ(run.exitCode, 0) << size << "\n" << run.out;
    EXPECT_EQ(importer.liveRecords(dir.Path()), blocks) << size;
    EXPECT_EQ(importer.verify(dir.Path()), "") << size;
  }
}

void ExpectFailedCloseKeepsTheDataFile(const Importer& importer, const std::string& list) {
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / importer.listName, list);
  ASSERT_EQ(RunImporter(importer, dir.Path()).exitCode, 0);
  const std::string data = halbtest::ReadFile(dir / importer.File(".DAT"));
  // With nothing to import, the second run has no block to add, so the data file can be compared
  // with its bytes from before.
  halbtest::WriteFile(dir / importer.listName, "");
  // The 29 after the colon is the DOS error that the expected text shows again.
  const halbtest::RunResult run =
      RunImporter(importer, dir.Path(), {"HALB_FAULT=w1+:29@" + importer.File(".DAT")});
  EXPECT_EQ(run.out, importer.banner() + "\n\nBTCloseFileBlock failed.\nIsamErrorNum = " +
                         std::to_string(IsamErrCloseFailed) + "\n" + importer.File(".DAT") +
                         ": write fault (DOS error 29)\n\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(halbtest::ReadFile(dir / importer.File(".DAT")), data);
}

// The position of the list's read is not fixed, so the fault moves along one operation at a time.
// If the read were operation 5, runs 1 to 4 would be passed over and run 5 checked and returned.
halbtest::RunResult ExpectListReadErrorReported(const Importer& importer, const ListOf& list) {
  const std::string shown = "Error reading " + importer.listName + ": DOS error 30";
  // The read of the list is one of the first file operations of a run.
  for (int n = 1; n <= 20; ++n) {
    // A new folder and database for each position, so that whatever an earlier fault left cannot
    // affect this run.
    halbtest::ScratchFolder dir;
    halbtest::WriteFile(dir / importer.listName, list(1, 2));
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_EQ(RunImporter(importer, dir.Path()).exitCode, 0);
    halbtest::WriteFile(dir / importer.listName, list(3, 4));
    halbtest::RunResult run =
        RunImporter(importer, dir.Path(), {"HALB_FAULT=" + std::to_string(n) + ":30"});
    if (run.out.find(shown) == std::string::npos) continue;
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_EQ(importer.liveRecords(dir.Path()), 2);
    EXPECT_EQ(importer.verify(dir.Path()), "");
    return run;
  }
  // Without this a fault that never met the list's read would pass unnoticed; the caller then gets
  // an empty result.
  ADD_FAILURE() << "no run showed " << shown;
  return {};
}

// `otherLength` must differ from the importer's record size, or the header stays as it was and
// there is nothing to refuse.
void ExpectOtherRecordLengthRefused(const Importer& importer, const ListOf& list,
                                    uint32_t otherLength) {
  halbtest::ScratchFolder dir;
  halbtest::WriteFile(dir / importer.listName, list(1, 2));
  ASSERT_EQ(RunImporter(importer, dir.Path()).exitCode, 0);
  halbtest::WriteFile(dir / importer.listName, list(3, 4));
  const std::string dataName = dir / importer.File(".DAT"), indexName = dir / importer.File(".IX");
  std::string data = halbtest::ReadFile(dataName);
  // Only these four bytes change: 300 is stored as 2C 01 00 00. The key count stays right, so the
  // expected message shows the same count on both sides.
  PutLittleEndian(data, kRecordLengthOffset, otherLength, 4);
  halbtest::WriteFile(dataName, data);
  const std::string index = halbtest::ReadFile(indexName);
  const halbtest::RunResult run = RunImporter(importer, dir.Path());
  const std::string keys = std::to_string(importer.keyCount);
  EXPECT_EQ(run.out, importer.banner() + "\nBTOpenFileBlock failed.\nIsamErrorNum = " +
                         std::to_string(IsamErrMustRebuild) + "\nExpected record length " +
                         std::to_string(importer.recordSize) + " and " + keys + " keys, found " +
                         std::to_string(otherLength) + " and " + keys + ".\n\n");
  EXPECT_EQ(run.exitCode, 1);
  // Compared with the altered bytes, not those of the first run: the refused open must not correct
  // the header either.
  EXPECT_EQ(halbtest::ReadFile(dataName), data);
  EXPECT_EQ(halbtest::ReadFile(indexName), index);
}

}  // namespace importer_test
