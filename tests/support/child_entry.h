// Entry points for child processes of a test program. A test that needs a
// process of its own (one that dies without closing its files, or one
// whose static start is watched) starts its own program again with
// HALB_TEST_CHILD=<name> in the environment; the program's main then runs
// that entry instead of the tests. An entry is no test: it is neither
// listed nor registered with CTest.
#pragma once

#include <string>

namespace halbtest {

using ChildEntry = void (*)();

// Called by HALB_CHILD_ENTRY during static initialisation.
bool RegisterChildEntry(const char* name, ChildEntry entry);

// In a child, runs the entry that HALB_TEST_CHILD names and ends the
// process (exit code 0 when the entry returns, 125 for an unknown name);
// otherwise returns at once.
void RunChildEntryIfAsked();

// "HALB_TEST_CHILD=<name>": the environment setting that starts this
// program at the entry `name`.
std::string ChildEntrySetting(const std::string& name);

// The path of this test program, to start it again.
std::string SelfPath();

}  // namespace halbtest

// Defines the child entry `name`: HALB_CHILD_ENTRY(DieAfterAChange) { ... }
#define HALB_CHILD_ENTRY(name)                          \
  static void name();                                   \
  [[maybe_unused]] static const bool name##Registered = \
      ::halbtest::RegisterChildEntry(#name, name);      \
  static void name()
