// The rebuild's report of removed duplicates: for each, the key text, the
// key number and a dump of the record, created at the first one.
#pragma once

#include <cstdint>
#include <string>

#include "isam/dos/dos_layer.h"

namespace isam {

class Report {
 public:
  explicit Report(const std::string& name) : file_(MakeFileRec(name)) {}
  ~Report() { Close(); }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;
  // False with 9500 + n set when the file cannot be created or written.
  bool Add(const std::string& key, int16_t keyNumber, const void* record, uint32_t length);
  // An I/O error of the close is not reported.
  void Close();

 private:
  IsamFileRec file_;
};

}  // namespace isam
