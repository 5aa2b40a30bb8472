#include "tests/tools/rostdump/legacy_fixture.h"

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace legacy_fixture {
namespace {

void PutLe(std::string& bytes, size_t offset, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutString(std::string& bytes, size_t offset, size_t maxLength, const std::string& text,
               int lengthByte) {
  bytes[offset] = static_cast<char>(lengthByte >= 0 ? lengthByte : static_cast<int>(text.size()));
  bytes.replace(offset + 1, text.size(), text.substr(0, maxLength));
}

}  // namespace

std::string Header(uint16_t recordLength, size_t size) {
  std::string bytes(size, '\xEE');
  for (size_t i = 0; i < 12 && i < size; ++i) bytes[i] = static_cast<char>(i + 1);
  if (size >= 14) PutLe(bytes, 12, recordLength, 2);
  return bytes;
}

std::string Record(const Caller& caller) {
  std::string bytes(kRecordLength, '#');
  PutLe(bytes, 0, static_cast<uint32_t>(caller.status), 4);
  PutString(bytes, 4, 25, caller.name, caller.nameLength);
  PutString(bytes, 30, 15, caller.info, -1);
  PutString(bytes, 46, 20, caller.date, -1);
  return bytes;
}

std::string File(const std::vector<Caller>& callers) {
  std::string bytes = Header(kRecordLength);
  for (const Caller& c : callers) bytes += Record(c);
  return bytes;
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

ScratchDir::ScratchDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "rostdump-test-" << std::hex << random() << random();
    std::filesystem::path candidate = std::filesystem::temp_directory_path() / name.str();
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no scratch folder");
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace legacy_fixture
