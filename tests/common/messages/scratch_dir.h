// A fresh folder for the files of one test, removed at its end, and a
// console whose output goes to a file in it instead of the terminal.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/console.h"
#include "platform/dos_file.h"

class ScratchDirTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("halb_messages_" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(dir_);
    ASSERT_EQ(platform::DosCreate(Path("console.out"), console_), platform::kDosOk);
    platform::ConsoleAttach(console_, console_, false, platform::kModeColour);
    platform::ClrScr();
  }
  void TearDown() override {
    platform::FlushConsole();
    platform::DosClose(console_);
    std::filesystem::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  // What the console wrote so far, as a stream.
  std::string ConsoleOutput() const {
    platform::FlushConsole();
    std::ifstream in(Path("console.out"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path dir_;
  platform::DosHandle console_ = platform::kNoHandle;
};
