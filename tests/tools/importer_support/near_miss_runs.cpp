/*
 * Builds a database by running the importer, alters one thing in its files or in the journal
 * beside them, and runs the importer again. File contents travel as strings: they are saved from
 * one scratch folder, patched in memory and restored into another, so a case can be set up without
 * disturbing its source. A header count that is too low must be repaired by the run. A journal
 * that does not fit its files must be refused with every file left byte for byte as it was.
 */
#include "tests/tools/importer_support/near_miss_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "isam/isam.h"
#include "platform/fault_injection.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/record_bytes.h"

namespace importer_test {
namespace {

// Byte offsets in the header at the start of the data file; each field is patched as a 4-byte
// little-endian value.
constexpr size_t kAllocatedOffset = 8, kFreeCountOffset = 4, kFirstFreeOffset = 0;
// Offset 5 of the journal. The image begins with the record's first bytes, so for the header
// record this is the low byte of the first-free field, which lies at offset 0 there.
constexpr size_t kImageFirstFree = 1 + 4;  // in the DIA file: the first record's image
const std::vector<std::string> kNetwork = {"HALB_NETTYPE=2", "HALB_STATION=1"};

struct Files {
  std::string dat, ix;
};

// Takes the data and index files only; a journal in the folder is not part of the saved state.
Files Save(const Importer& importer, const halbtest::ScratchFolder& dir) {
  return {halbtest::ReadFile(dir / importer.File(".DAT")),
          halbtest::ReadFile(dir / importer.File(".IX"))};
}

void Restore(const Importer& importer, const halbtest::ScratchFolder& dir, const Files& files) {
  halbtest::WriteFile(dir / importer.File(".DAT"), files.dat);
  halbtest::WriteFile(dir / importer.File(".IX"), files.ix);
}

// A database in `dir` holding records 1 to n.
Files Stored(const Importer& importer, const halbtest::ScratchFolder& dir, const ListOf& list,
             int n) {
  halbtest::WriteFile(dir / importer.listName, list(1, n));
  EXPECT_EQ(RunImporter(importer, dir.Path()).exitCode, 0);
  return Save(importer, dir);
}

// The journal that a networked run importing record `next` into `files`
// leaves when it ends just before it writes the record.
std::string JournalOf(const Importer& importer, const ListOf& list, const Files& files, int next) {
  halbtest::ScratchFolder dir;
  Restore(importer, dir, files);
  halbtest::WriteFile(dir / importer.listName, list(next, next));
  std::vector<std::string> env = kNetwork;
  // The fault plan is tied to the data file, so the journal is already written when the run ends
  // with the fault's exit code, and it stays in the folder to be read.
  env.push_back("HALB_FAULT=w1:exit@" + importer.File(".DAT"));
  EXPECT_EQ(RunImporter(importer, dir.Path(), env).exitCode, platform::kFaultExitCode);
  std::string dia = halbtest::ReadFile(dir / importer.File(".DIA"));
  EXPECT_EQ(dia.size(), 1u + 34);  // one header record
  return dia;
}

// A run over `files` beside `dia` is refused and changes nothing.
void ExpectRefused(const Importer& importer, const ListOf& list, const Files& files,
                   const std::string& dia, const std::string& what) {
  SCOPED_TRACE(what);
  halbtest::ScratchFolder dir;
  Restore(importer, dir, files);
  halbtest::WriteFile(dir / importer.File(".DIA"), dia);
  // Record 20 is in none of the saved states, which go up to record 4, so a run that wrongly went
  // ahead would have something to store and would change the files.
  halbtest::WriteFile(dir / importer.listName, list(20, 20));
  const halbtest::RunResult run = RunImporter(importer, dir.Path());
  const std::string name = importer.File(".DIA");
  // The whole output is compared, so an extra progress line or a missing part of the advice fails
  // the check too.
  EXPECT_EQ(run.out,
            importer.banner() + "\nBTOpenFileBlock failed.\nIsamErrorNum = " +
                std::to_string(IsamErrRollbackFailed) + "\n" + name +
                " holds a journal that cannot be replayed.\n"
                "A replay needs the data and index files it was written for, both writable.\n"
                "A journal of other files (a backup put back) or a damaged one is not replayed:\n"
                "move " +
                name + " away and run again.\n\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(halbtest::ReadFile(dir / importer.File(".DAT")), files.dat);
  EXPECT_EQ(halbtest::ReadFile(dir / importer.File(".IX")), files.ix);
  // The journal must survive as well, since the message tells the user to move it away.
  EXPECT_EQ(halbtest::ReadFile(dir / name), dia);
}

}  // namespace

void ExpectCountTooLowRebuiltFirst(const Importer& importer, const ListOf& list) {
  constexpr int kStored = 12;
  // With 12 records stored, the patched header counts 11, 9 and 2.
  for (int tooFew : {1, 3, 10}) {
    SCOPED_TRACE(std::to_string(tooFew) + " too few");
    halbtest::ScratchFolder dir;
    Files files = Stored(importer, dir, list, kStored);
    // Only the count in the data header changes; the index file goes back as it was saved, so the
    // two files disagree.
    PutLittleEndian(files.dat, kAllocatedOffset, kStored - tooFew, 4);
    Restore(importer, dir, files);
    halbtest::WriteFile(dir / importer.listName, list(kStored + 1, kStored + 2));
    const halbtest::RunResult run = RunImporter(importer, dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // A run that trusted the low count could still end with exit code 0, so the output, the live
    // records and the structure are checked as well.
    EXPECT_EQ(run.out.find("not stored"), std::string::npos) << run.out;
    EXPECT_EQ(importer.liveRecords(dir.Path()), kStored + 2);
    EXPECT_EQ(importer.verify(dir.Path()), "");
  }
}

void ExpectJournalOfAnotherStateRefused(const Importer& importer, const ListOf& list) {
  halbtest::ScratchFolder dir;
  const Files two = Stored(importer, dir, list, 2);
  // This load runs in the folder that already holds two records. The first state is safe from it
  // because Stored returned its bytes as a copy.
  const Files four = Stored(importer, dir, list, 4);
  const std::string ofTwo = JournalOf(importer, list, two, 3);
  const std::string ofFour = JournalOf(importer, list, four, 5);
  ExpectRefused(importer, list, four, ofTwo, "the journal of two beside four");
  ExpectRefused(importer, list, two, ofFour, "the journal of four beside two");
}

void ExpectDamagedJournalRefused(const Importer& importer, const ListOf& list) {
  halbtest::ScratchFolder dir;
  Files files = Stored(importer, dir, list, 3);
  // Record 3 erased, as the host erases one: its status holds the end of
  // the free chain, the header names it as the first free.
  const size_t length = importer.recordSize;
  // Record n starts at n times the record length, the header taking the place of record 0, so this
  // is the status field of record 3.
  PutLittleEndian(files.dat, 3 * length, static_cast<uint32_t>(-1), 4);
  PutLittleEndian(files.dat, kFirstFreeOffset, 3, 4);
  PutLittleEndian(files.dat, kFreeCountOffset, 1, 4);
  // The import of record 4 takes the erased slot, so its journal holds the header as it was
  // before, with 3 as the first free.
  std::string dia = JournalOf(importer, list, files, 4);
  // Confirms that the offset really hits the first-free value before the byte is changed;
  // otherwise the test could damage another field and still see a refusal.
  ASSERT_EQ(static_cast<uint8_t>(dia[kImageFirstFree]), 3);
  dia[kImageFirstFree] = 1;  // a live record
  ExpectRefused(importer, list, files, dia, "a first free naming a live record");
}

}  // namespace importer_test
