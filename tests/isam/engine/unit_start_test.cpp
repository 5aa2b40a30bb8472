// The units' start during static initialisation and the heap's error end,
// seen from child processes of this test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "isam/ems_heap.h"
#include "isam/isam.h"
#include "tests/support/child_entry.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/program_run.h"

namespace {

// Runs a child entry of this program with `env` ("NAME=value") set; its
// exit code, and its standard output in `out`.
int RunChild(const std::string& env, const std::string& entry, std::string& out) {
  const halbtest::RunResult child = halbtest::RunProgram(
      {.program = halbtest::SelfPath(), .env = {halbtest::ChildEntrySetting(entry), env}});
  out = child.out;
  return child.exitCode;
}

HALB_CHILD_ENTRY(HeapIsSetUpBeforeMain) {
  if (!EMSHeapActive) std::_Exit(20);
  int32_t counts = BTInitIsam(0, IsamMinimalPool, 8);
  std::_Exit(counts == (8 << 16) ? 21 : 22);
}

HALB_CHILD_ENTRY(HeapErrorEndsTheProgram) {
  EMSPointer p{0, 0};
  EMSHeapAlloc(p, 32769);  // error 120
  std::_Exit(30);          // not reached
}

class UnitStartTest : public ScratchDir {};

TEST_F(UnitStartTest, ExpandedMemoryFromTheEnvironment) {
  std::string out;
  EXPECT_EQ(RunChild("HALB_EMS_PAGES=100", "HeapIsSetUpBeforeMain", out), 21);
  EXPECT_EQ(RunChild("HALB_EMS_PAGES=43", "HeapIsSetUpBeforeMain", out), 20);
}

TEST_F(UnitStartTest, HeapErrorPrintsAndEndsWithCodeZero) {
  std::string out;
  EXPECT_EQ(RunChild("HALB_EMS_PAGES=100", "HeapErrorEndsTheProgram", out), 0);
  EXPECT_NE(("\n" + out).find("\nEMSHeap: error 120\n"), std::string::npos) << out;
}

}  // namespace
