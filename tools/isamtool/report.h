// What a reading run of isamtool found: problem lines for the check,
// notes about the fileblock's state, and the exit codes of the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace isamtool {

constexpr int kExitDone = 0;       // done; for check: the fileblock is sound
constexpr int kExitProblems = 1;   // check found problems
constexpr int kExitCannotRun = 2;  // bad usage, a file missing or unreadable

// Collects problems and notes; each goes out as one line at once, so that
// a check of a badly damaged file shows what it found before it ends.
class Report {
 public:
  using Sink = std::function<void(const std::string& line)>;
  explicit Report(Sink sink = nullptr) : sink_(std::move(sink)) {}

  // `where` names the file and the key, page or record: "USRSFIL.IX key 2 page 7".
  void Problem(const std::string& where, const std::string& what);
  void Note(const std::string& text);
  int64_t Problems() const { return problems_; }

 private:
  Sink sink_;
  int64_t problems_ = 0;
};

}  // namespace isamtool
