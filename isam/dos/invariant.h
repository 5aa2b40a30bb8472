// Checks of the invariants that the engine's headers state, for the test
// builds. With HALB_INVARIANT_CHECKS (on in every build type but Release)
// a check that fails ends the program at once, naming the invariant by its
// file and line; without it a check compiles to nothing and its condition
// is never evaluated, so that the benchmarks do not pay for it.
//
// A check looks only at what is in memory: it never reads a file or
// changes the state it checks, so that a test behaves the same with the
// checks as without them.
#pragma once

#ifndef HALB_INVARIANT_CHECKS
#define HALB_INVARIANT_CHECKS 0
#endif

namespace isam {

constexpr bool kInvariantChecks = HALB_INVARIANT_CHECKS != 0;

// Reports the broken invariant on standard error and aborts.
[[noreturn]] void InvariantBroken(const char* condition, const char* file, int line);

}  // namespace isam

#if HALB_INVARIANT_CHECKS
#define ISAM_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::isam::InvariantBroken(#condition, __FILE__, __LINE__))
#else
// The condition stays compiled, unevaluated, so that a check cannot rot.
#define ISAM_CHECK(condition) static_cast<void>(sizeof(!(condition)))
#endif
