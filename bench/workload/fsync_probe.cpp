// The cost of one durable append on this disk: COUNT times, BYTES appended
// to a new file and committed, through the same platform calls that the
// engine uses. Prints the mean microseconds of one append and commit.
// With HEADER, each append also rewrites HEADER bytes at the start of the
// file before the commit, as a store rewrites the data file's header: the
// floor of an append that the file's own count must cover.
//
//   workload_fsync FILE COUNT BYTES [HEADER]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dos_file.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: workload_fsync FILE COUNT BYTES [HEADER]\n");
    return 2;
  }
  long count = std::strtol(argv[2], nullptr, 10);
  std::vector<char> bytes(std::strtoul(argv[3], nullptr, 10), 'x');
  std::vector<char> header(argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 0, 'h');
  platform::DosHandle h = platform::kNoHandle;
  if (platform::DosCreate(argv[1], h) != platform::kDosOk) return 1;
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    uint32_t done = 0;
    if (platform::DosWriteAt(h, static_cast<uint32_t>(header.size() + i * bytes.size()),
                             bytes.data(), static_cast<uint32_t>(bytes.size()),
                             done) != platform::kDosOk ||
        (!header.empty() &&
         platform::DosWriteAt(h, 0, header.data(), static_cast<uint32_t>(header.size()), done) !=
             platform::kDosOk) ||
        platform::DosCommit(h) != platform::kDosOk)
      return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  platform::DosClose(h);
  platform::DosDelete(argv[1]);
  std::printf("fsync_us=%.1f\n", 1e6 * seconds / static_cast<double>(count));
  return 0;
}
