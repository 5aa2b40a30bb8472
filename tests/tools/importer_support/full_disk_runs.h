// An importer on a disk that fills: under a file-size limit, and on a
// small file system that fills part way through the list or during the
// final rebuild. Each failure is reported, no block that was stored is
// lost, and a run after the space is freed ends with every block of the
// list present exactly once.
#pragma once

#include <cstdint>
#include <string>

#include "tests/tools/importer_support/importer.h"

namespace importer_test {

struct FullDiskLoad {
  Importer importer;
  std::string (*list)(int blocks);  // blocks 1 to `blocks`, each with keys of its own
  // Checks that the database of `folder` holds blocks 1 to `blocks` once.
  void (*expectEvery)(const std::string& folder, int blocks);
};

// The lines of `output` that report a block not stored for want of space.
int NotStoredLines(const std::string& output);

// A run of a list of `listed` blocks with files limited to `limit` bytes
// stores the first `fit`, reports the rest, and the next run without the
// limit stores them all.
void ExpectLoadUnderAFileSizeLimit(const FullDiskLoad& load, int listed, long limit, int fit);

struct FullDisk {
  const char* name;
  uint64_t freeBytes;  // left free once the list is written
  bool partWayThroughTheList;
};

// A run of `blocks` on a small file system with `disk.freeBytes` left
// fails its rebuild, keeps the saved file, and the run after the space is
// freed completes.
void ExpectFullDiskReportedAndRecovered(const FullDiskLoad& load, int blocks, const FullDisk& disk);

}  // namespace importer_test
