/*
 * Counts each problem even when no sink is set; notes go out without being counted.
 */
#include "tools/isamtool/report.h"

namespace isamtool {

void Report::Problem(const std::string& where, const std::string& what) {
  ++problems_;
  if (sink_) sink_(where + ": " + what);
}

void Report::Note(const std::string& text) {
  if (sink_) sink_("note: " + text);
}

}  // namespace isamtool
