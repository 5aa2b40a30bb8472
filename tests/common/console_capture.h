// A scratch folder for the files of one test, and a
// console whose output goes to a file in it instead of the terminal.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

class ConsoleCaptureTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(platform::DosCreate(Path("console.out"), console_), platform::kDosOk);
    platform::ConsoleAttach(console_, console_, false, platform::kModeColour);
    platform::ClrScr();
  }
  void TearDown() override {
    platform::FlushConsole();
    platform::DosClose(console_);
  }

  std::string Path(const std::string& name) const { return dir_ / name; }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    dir_.Write(name, bytes);
  }

  // What the console wrote so far, as a stream.
  std::string ConsoleOutput() const {
    platform::FlushConsole();
    return dir_.Read("console.out");
  }

 private:
  halbtest::ScratchFolder dir_;
  platform::DosHandle console_ = platform::kNoHandle;
};
