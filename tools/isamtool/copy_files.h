// The files of a copy of a fileblock: each written to a new file beside the
// name it is to take, with the mode of the file it copies, and renamed to
// that name only once both are complete on the disk.
#pragma once

#include <string>

#include "tools/isamtool/fileblock_files.h"

namespace isamtool {

class FileCopies {
 public:
  FileCopies() = default;
  ~FileCopies();  // new files not put in place are removed
  FileCopies(const FileCopies&) = delete;
  FileCopies& operator=(const FileCopies&) = delete;

  // Writes the data and index files of `from` as read, to new files
  // beside `to`'s data and index names. False with `error` set when a file
  // cannot be made, read or written.
  bool Write(const FileblockFiles& from, const FileNames& to, std::string& error);
  // Renames the new files to their names, the index file first, so that a
  // data file is never there without its index; `replace`: over files of
  // those names.
  bool PutInPlace(bool replace, std::string& error);

 private:
  struct Copy {
    std::string target, written;
  };
  bool WriteOne(const FileblockFiles& from, bool data, Copy& copy, std::string& error);

  Copy index_, data_;
};

}  // namespace isamtool
