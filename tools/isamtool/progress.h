// Progress of a long pass on standard error, for a person watching a
// terminal; redirected, or for a short pass, nothing is shown.
#pragma once

#include <cstdint>
#include <string>

namespace isamtool {

class Progress {
 public:
  // Passes over more than this many records show their progress.
  static constexpr int64_t kShownAbove = 5000;

  // Shown as "<command> <label>: <done> of <total>", such as
  // "check USRSFIL.DAT records: 1200 of 20000".
  Progress(std::string label, int64_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Step(int64_t done);
  // The subcommand that runs, in front of every label: the phase of a
  // pass that several subcommands make.
  static void SetCommand(const std::string& command);

 private:
  std::string label_;
  int64_t total_;
  bool shown_;
  int64_t nextAt_ = 0;
};

}  // namespace isamtool
