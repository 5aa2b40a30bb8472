// The cost of one durable append on this disk: COUNT times, BYTES appended
// to a new file and committed, through the same platform calls that the
// engine uses. Prints the mean microseconds of one append and commit.
//
//   workload_fsync FILE COUNT BYTES
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dos_file.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: workload_fsync FILE COUNT BYTES\n");
    return 2;
  }
  long count = std::strtol(argv[2], nullptr, 10);
  std::vector<char> bytes(std::strtoul(argv[3], nullptr, 10), 'x');
  platform::DosHandle h = platform::kNoHandle;
  if (platform::DosCreate(argv[1], h) != platform::kDosOk) return 1;
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    uint32_t done = 0;
    if (platform::DosWrite(h, bytes.data(), static_cast<uint32_t>(bytes.size()), done) !=
            platform::kDosOk ||
        platform::DosCommit(h) != platform::kDosOk)
      return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  platform::DosClose(h);
  platform::DosDelete(argv[1]);
  std::printf("fsync_us=%.1f\n", 1e6 * seconds / static_cast<double>(count));
  return 0;
}
