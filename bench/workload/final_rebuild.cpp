// The importer's final rebuild as the importer runs it: its own rebuild
// step with its progress display and report, the output on standard output
// (redirect it to a file, and run without a terminal, as with `setsid`), on
// the database in the current folder. Built once for each importer, as the
// two define the same progress procedure:
//
//   workload_final_rebuild_callers      (ROSTLOAD's, with WORKLOAD_CALLERS)
//   workload_final_rebuild_messages     (POSTLOAD's)
//
// Prints "wall_s=... cpu_s=..." on standard error.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/console.h"
#include "platform/process.h"
#include "tools/importer/import_steps.h"
#ifdef WORKLOAD_CALLERS
#include "tools/rostload/caller_base.h"
#else
#include "tools/postload/message_base.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point start;
std::clock_t cpuStart;

// Runs on the exit-handler chain once the rebuild's output is sent.
void Report() {
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  std::fprintf(stderr, "wall_s=%.4f cpu_s=%.4f\n", wall, cpu);
}

}  // namespace

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  platform::UseStandardHandles();
  importer::StartEngine();
  // The import's echo leaves the cursor on the screen's last row.
  for (int row = 1; row <= platform::kScreenRows; ++row) platform::WriteLn();
  platform::InstallExitHandler(Report);  // newest first: after the console's own
  start = Clock::now();
  cpuStart = std::clock();
#ifdef WORKLOAD_CALLERS
  RebuildCallerBase();
#else
  RebuildMessageBase();
#endif
  importer::EndImportRun();
}
