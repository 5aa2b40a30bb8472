/*
 * Puts a test into its own scratch folder as current directory, so plain file names land there,
 * and for engine tests starts the ISAM engine inside it. Teardown runs in reverse.
 */
#include "tests/support/engine_fixture.h"

#include "tests/support/files.h"

void ScratchDir::SetUp() {
  folder_.emplace();
  current_.emplace(folder_->Path());
}

void ScratchDir::TearDown() {
  // Built from the folder's path, so it goes before the folder does.
  current_.reset();
  folder_.reset();
}

std::vector<uint8_t> ScratchDir::ReadBytes(const std::string& name) {
  const std::string bytes = halbtest::ReadFile(name);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void ScratchDir::WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  halbtest::WriteFile(name, std::string(bytes.begin(), bytes.end()));
}

int32_t ScratchDir::Int32At(const std::vector<uint8_t>& b, size_t at) {
  // Lowest byte first: 01 02 00 00 gives 513. A read past the end throws through at().
  return static_cast<int32_t>(uint32_t{b.at(at)} | uint32_t{b.at(at + 1)} << 8 |
                              uint32_t{b.at(at + 2)} << 16 | uint32_t{b.at(at + 3)} << 24);
}

void ScratchDir::PutInt32(std::vector<uint8_t>& b, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i)
    b.at(at + i) = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

void EngineTest::SetUp() {
  ScratchDir::SetUp();
  ASSERT_EQ(BTInitIsam(0, IsamMinimalPool, 8), 8);
  ASSERT_TRUE(IsamSucceeded);
}

void EngineTest::TearDown() {
  BTReleaseIsam();
  ScratchDir::TearDown();
}

std::vector<IsamKeyDef> KeyDefs(std::vector<uint8_t> lengths) {
  // Unused entries stay zero; lengths {4, 10} fill two and leave 98. At most 100 fit.
  std::vector<IsamKeyDef> defs(100, IsamKeyDef{0, 0});
  for (size_t i = 0; i < lengths.size(); ++i) defs[i] = IsamKeyDef{lengths[i], 0};
  return defs;
}
