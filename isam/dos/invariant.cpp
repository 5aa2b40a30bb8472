/*
 * Prints a failed check's condition and place to standard error, then aborts the process.
 */
#include "isam/dos/invariant.h"

#include <cstdio>
#include <cstdlib>

namespace isam {

void InvariantBroken(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: engine invariant broken: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace isam
