// The output of a text export: standard output or a file it creates.
#pragma once

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace isamtool {

class OutputStream {
 public:
  // nullptr with `error` set when the file cannot be created.
  static std::unique_ptr<OutputStream> Open(const std::string& output, std::string& error);
  std::ostream& Stream() { return file_.is_open() ? file_ : *standard_; }
  // Flushes; false with `error` set when anything failed to be written.
  bool Finish(std::string& error);

 private:
  std::string name_;
  std::ofstream file_;
  std::ostream* standard_ = nullptr;
};

}  // namespace isamtool
