// What several benchmarks need: a scratch folder to work in, random keys,
// and the main of an engine benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "isam/isam.h"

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

// The main of a benchmark of the engine: one engine for the whole run,
// started as the importers start it, in a fresh scratch folder NAME.
inline int RunEngineBenchmarks(int argc, char** argv, const std::string& name) {
  ScratchFolder folder(name + "_" + std::to_string(std::random_device{}()));
  benchmark::Initialize(&argc, argv);
  if (BTInitIsam(0, IsamMinimalPool, 8) == 0 || !IsamSucceeded) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  BTReleaseIsam();
  return 0;
}

}  // namespace bench_support
