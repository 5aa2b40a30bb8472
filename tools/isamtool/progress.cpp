/*
 * Rewrites one status line on standard error in place: Step prints once the count reaches nextAt_,
 * then moves that threshold on, and the destructor ends the line.
 */
#include "tools/isamtool/progress.h"

#include <cstdio>

#include "platform/stream_terminal.h"

namespace isamtool {
namespace {

constexpr int64_t kSteps = 100;  // updates over a whole pass

std::string& Command() {
  static std::string command;
  return command;
}

}  // namespace

Progress::Progress(std::string label, int64_t total)
    : label_(Command().empty() ? std::move(label) : Command() + " " + label),
      total_(total),
      shown_(total > kShownAbove && platform::StandardErrorIsTerminal()) {}

void Progress::SetCommand(const std::string& command) {
  Command() = command;
}

Progress::~Progress() {
  if (!shown_) return;
  std::fprintf(stderr, "\r%s: %lld of %lld\n", label_.c_str(), static_cast<long long>(total_),
               static_cast<long long>(total_));
}

void Progress::Step(int64_t done) {
  // nextAt_ starts at 0, so the first call prints. With a total of 20000 the gap is 200: after a
  // print at 1, the next comes at 201 or later.
  if (!shown_ || done < nextAt_) return;
  nextAt_ = done + total_ / kSteps;
  std::fprintf(stderr, "\r%s: %lld of %lld", label_.c_str(), static_cast<long long>(done),
               static_cast<long long>(total_));
  std::fflush(stderr);
}

}  // namespace isamtool
