// The engine tests' fixtures: a scratch folder as the current folder, with
// the engine started or not, and the file helpers the tests need on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "isam/isam.h"
#include "tests/support/scratch_folder.h"

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static std::vector<uint8_t> ReadBytes(const std::string& name);
  static void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes);
  static int32_t Int32At(const std::vector<uint8_t>& bytes, size_t offset);
  static void PutInt32(std::vector<uint8_t>& bytes, size_t offset, int32_t value);
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

 private:
  std::optional<halbtest::ScratchFolder> folder_;
  std::optional<halbtest::CurrentFolder> current_;
};

// A scratch folder with the engine started (network type 0, the minimal
// pool of 8 buffers); every fileblock is closed and the engine released
// at the end.
class EngineTest : public ScratchDir {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Key definitions with the given lengths, duplicates not allowed.
std::vector<IsamKeyDef> KeyDefs(std::vector<uint8_t> lengths);
