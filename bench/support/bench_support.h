// What several benchmarks need: a scratch folder to work in and random keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace bench_support {

// Makes a fresh folder NAME in the temporary folder the current one for its
// lifetime; at the end the old current folder is back and the scratch
// folder is gone.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name)
      : old_(std::filesystem::current_path()), dir_(std::filesystem::temp_directory_path() / name) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

// `n` keys of `length` capital letters and digits, the same for the same
// seed.
inline std::vector<std::string> RandomKeys(size_t n, uint32_t seed, size_t length) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(seed);
  std::vector<std::string> keys(n, std::string(length, ' '));
  for (std::string& key : keys)
    for (char& c : key) c = kChars[random() % (sizeof kChars - 1)];
  return keys;
}

}  // namespace bench_support
