// The yes-or-no question on the console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/text_ops.h"
#include "platform/console.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace {

// AskYesNo reads keys from the console input; here the console reads a file
// of keys and writes to a file as a redirected program would.
class AskYesNoTest : public ::testing::Test {
 protected:
  char Ask(const std::string& keys) {
    dir_.Write("KEYS", keys);
    const int in = open(dir_.File("KEYS").c_str(), O_RDONLY);
    const int out = open(dir_.File("OUT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    platform::ConsoleAttach(out, in, false, platform::kModeColour);
    const char answer = AskYesNo();
    platform::FlushConsole();
    output_ = dir_.Read("OUT");
    return answer;
  }
  halbtest::ScratchFolder dir_;
  std::string output_;
};

TEST_F(AskYesNoTest, IgnoresOtherKeysAndEchoesTheAnswer) {
  EXPECT_EQ(Ask("xq1 y"), 'Y');
  EXPECT_EQ(output_, "y\n\n");
  EXPECT_EQ(Ask("N"), 'N');
  EXPECT_EQ(output_, "N\n\n");
  EXPECT_EQ(Ask("\ran"), 'N');
  EXPECT_EQ(output_, "n\n\n");
}

TEST_F(AskYesNoTest, EndOfInputAnswersNo) {
  EXPECT_EQ(Ask("abc"), 'N');
}

}  // namespace
