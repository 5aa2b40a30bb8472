/*
 * Opens the destination of an export and confirms at the end that the data was accepted. Open
 * leaves file_ closed for standard output, which is how Stream chooses between the two targets.
 */
#include "tools/isamtool/output_stream.h"

#include <iostream>

#include "tools/isamtool/export_writer.h"

namespace isamtool {

std::unique_ptr<OutputStream> OutputStream::Open(const std::string& output, std::string& error) {
  auto out = std::make_unique<OutputStream>();
  if (IsStandardOutput(output)) {
    out->name_ = "standard output";
    out->standard_ = &std::cout;
    return out;
  }
  out->name_ = output;
  out->file_.open(output, std::ios::binary | std::ios::trunc);
  if (!out->file_.is_open()) {
    error = output + ": cannot be created";
    return nullptr;
  }
  return out;
}

bool OutputStream::Finish(std::string& error) {
  Stream().flush();
  // Read before the close: once file_ is closed, Stream would turn to standard_, which is null for
  // a file.
  bool ok = static_cast<bool>(Stream());
  if (file_.is_open()) {
    file_.close();
    ok = ok && !file_.fail();
  }
  if (!ok) error = name_ + ": cannot be written";
  return ok;
}

}  // namespace isamtool
