// The main of every test program: a child started at one of the
// program's child entries runs that entry alone; otherwise the tests run.
#include <gtest/gtest.h>

#include "tests/support/child_entry.h"

int main(int argc, char** argv) {
  halbtest::RunChildEntryIfAsked();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
