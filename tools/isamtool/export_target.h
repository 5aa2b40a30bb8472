// Where an export writes: standard output, or a new file beside the output
// named, readable by its owner alone, which takes the output's name only
// once the export is complete. The output named is refused when it is a
// file of a fileblock, so that an export never writes over a database.
#pragma once

#include <string>

#include "tools/isamtool/fileblock_files.h"

namespace isamtool {

class ExportTarget {
 public:
  ExportTarget() = default;
  ~ExportTarget();  // a new file not put in place is removed
  ExportTarget(const ExportTarget&) = delete;
  ExportTarget& operator=(const ExportTarget&) = delete;

  // Checks `output` against the files of the fileblock `read` and of any
  // other fileblock, and makes the new file. `newOnly`: an output that
  // exists is refused. False with `error` set when refused.
  bool Prepare(const std::string& output, const FileNames& read, bool newOnly, std::string& error);
  // The file the writer writes: "" for standard output.
  const std::string& WritePath() const { return writePath_; }
  // Puts the new file in place of the output, with the mode of the file
  // it replaces; false with `error` set when it could not.
  bool Commit(std::string& error);

 private:
  bool MakeNewFile(std::string& error);

  std::string output_, writePath_;
  bool replaces_ = false, newOnly_ = false, pending_ = false;
};

// True when `path`, or the file a link of that name points to, is a file
// of a fileblock: named with the extension of one, or holding a data
// file's header. `why` tells which.
bool IsFileblockFile(const std::string& path, std::string& why);

}  // namespace isamtool
