#include "tests/tools/importer_support/stations.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/program_child.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/importer_support/echo_line.h"

namespace importer_test {
namespace {

constexpr int kSmallPipe = 4096;  // keeps a station close behind its output
constexpr int kExitKilled = 128 + SIGKILL;
const std::string kEnoughYes(10, 'y');
// Kills fall into the stations' busiest time: opens, imports and rebuilds
// one after the other.
constexpr int kKillWithinMs = 150;

// True while one of `pids` has `path` open.
bool OpenedBy(const std::vector<pid_t>& pids, const std::string& path) {
  for (pid_t pid : pids) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(fds.c_str());
    if (dir == nullptr) continue;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
      char target[4096];
      ssize_t n = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
      if (n > 0 && path == std::string(target, static_cast<size_t>(n))) found = true;
    }
    closedir(dir);
    if (found) return true;
  }
  return false;
}

// Hands each reader of the FIFO the next list, one reader at a time (the
// stations read their lists while they hold the fileblock lock): the next
// list goes out only once the reader of the last one has let go of it. The
// FIFO is one name seen through each of `folders`; a mount of a network
// file system gives each reader through it a pipe of that mount's own, so
// each is served.
class ListServer {
 public:
  ListServer(const std::vector<std::string>& folders, const std::string& name,
             const std::vector<std::string>& lists)
      : lists_(lists) {
    for (const std::string& folder : folders) paths_.push_back(folder + "/" + name);
    unlink(paths_[0].c_str());
    mkfifo(paths_[0].c_str(), 0600);
    for (const std::string& path : paths_) {
      char* real = realpath(path.c_str(), nullptr);
      real_.push_back(real ? real : path);
      free(real);
    }
  }
  void Start(const std::vector<pid_t>& readers) {
    readers_ = readers;
    thread_ = std::thread([this] { Serve(); });
  }
  ~ListServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    unlink(paths_[0].c_str());
  }

 private:
  bool Held() const {
    for (const std::string& real : real_)
      if (OpenedBy(readers_, real)) return true;
    return false;
  }
  // The FIFO through the first folder whose reader waits; -1 when none does.
  int OpenWaiting() const {
    if (Held()) return -1;
    for (const std::string& path : paths_) {
      int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) return fd;
    }
    return -1;
  }
  void Serve() {
    size_t next = 0;
    while (!stop_) {
      int fd = OpenWaiting();
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      fcntl(fd, F_SETFL, 0);
      const std::string list = next < lists_.size() ? lists_[next] : "";
      ++next;
      for (size_t done = 0; done < list.size();) {
        ssize_t n = write(fd, list.data() + done, list.size() - done);
        if (n <= 0) break;  // the station was killed
        done += static_cast<size_t>(n);
      }
      close(fd);
      // The reader still holds its end: it is not counted as the next one.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      while (!stop_ && Held()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::vector<std::string> paths_, real_;
  std::vector<std::string> lists_;
  std::vector<pid_t> readers_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

halbtest::RunOptions StationRun(const StationProgram& p, const std::string& folder, int station) {
  return {.program = p.importer.program,
          .folder = folder,
          .env = StationEnv(station),
          .outputPipeSize = kSmallPipe};
}

// Every station's output is read in turn, so that none of them stops on a
// full pipe while it holds the fileblock lock.
void DrainAll(std::vector<std::unique_ptr<halbtest::ProgramChild>>& stations,
              std::vector<int> killAt) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<bool> running(stations.size(), true);
  for (size_t left = stations.size(); left > 0;) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    for (size_t s = 0; s < stations.size(); ++s) {
      if (!running[s]) continue;
      if (killAt[s] >= 0 && ms >= killAt[s]) stations[s]->Kill();
      if (!stations[s]->ReadFor(1)) {
        running[s] = false;
        --left;
      }
    }
  }
}

}  // namespace

std::vector<std::string> StationEnv(int station) {
  return {"HALB_NETTYPE=2", "HALB_STATION=" + std::to_string(station)};
}

std::vector<std::string> EchoedValues(const std::string& output, const char* tag) {
  std::string prefix = EchoLine(tag, "");
  prefix.resize(prefix.size() - 2);  // up to the "["
  std::vector<std::string> values;
  for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1)) {
    size_t start = at + prefix.size(), end = output.find(']', start);
    if (end == std::string::npos) break;
    std::string value = output.substr(start, end - start);
    value.erase(value.find_last_not_of(' ') + 1);
    values.push_back(value);
  }
  return values;
}

FrozenStations RunFrozenStations(const StationProgram& p, const std::string& folder,
                                 const std::string& first, const std::string& second,
                                 const std::string& secondFolder) {
  const std::string& other = secondFolder.empty() ? folder : secondFolder;
  FrozenStations result;
  const std::string list = folder + "/" + p.importer.listName,
                    saved = folder + "/" + p.importer.File(".SAV");
  halbtest::WriteFile(list, first);
  // The first progress line of the copy: the saved file exists, and the
  // copy goes on no further than the small pipe lets it before the stop.
  halbtest::ProgramChild one(StationRun(p, folder, 1));
  if (!one.ReadUntil("Working on key --> 0 ")) return result;
  one.Signal(SIGSTOP);
  if (!halbtest::FileExists(saved)) return result;
  halbtest::WriteFile(list, second);
  const halbtest::RunResult two = RunImporter(p.importer, other, StationEnv(2));
  result.secondWhileFrozen = two.exitCode;
  result.secondOutput = two.out;
  one.Signal(SIGCONT);
  result.first = one.Wait();
  result.secondAgain = RunImporter(p.importer, other, StationEnv(2)).exitCode;
  return result;
}

Crowd RunCrowd(const StationProgram& p, const std::string& folder,
               const std::vector<std::string>& lists, int kills, uint32_t seed) {
  return RunCrowd(p, std::vector<std::string>{folder}, lists, kills, seed);
}

Crowd RunCrowd(const StationProgram& p, const std::vector<std::string>& folders,
               const std::vector<std::string>& lists, int kills, uint32_t seed) {
  const std::string& folder = folders.back();
  Crowd crowd;
  std::mt19937 random(seed);
  std::vector<int> killAt(lists.size(), -1);
  std::uniform_int_distribution<int> who(0, static_cast<int>(lists.size()) - 1),
      when(0, kKillWithinMs);
  for (int k = 0; k < kills; ++k) killAt[static_cast<size_t>(who(random))] = when(random);
  std::vector<std::unique_ptr<halbtest::ProgramChild>> stations;
  {
    ListServer server(folders, p.importer.listName, lists);
    for (size_t s = 0; s < lists.size(); ++s) {
      halbtest::RunOptions run =
          StationRun(p, folders[s % folders.size()], static_cast<int>(s) + 1);
      run.outputPipeSize = 0;
      stations.push_back(std::make_unique<halbtest::ProgramChild>(run));
      stations.back()->Send(kEnoughYes);
      stations.back()->CloseInput();
    }
    std::vector<pid_t> pids;
    for (const auto& station : stations) pids.push_back(station->Pid());
    server.Start(pids);
    DrainAll(stations, killAt);
    for (size_t s = 0; s < stations.size(); ++s) {
      int code = stations[s]->Wait();
      std::vector<std::string> echoed = EchoedValues(stations[s]->Output(), p.echoTag);
      crowd.log += "station " + std::to_string(s + 1) + " ended with " + std::to_string(code) +
                   ", " + std::to_string(echoed.size()) + " echoed\n";
      if (code == kExitKilled && !echoed.empty()) {
        crowd.maybe.insert(echoed.back());
        echoed.pop_back();
      }
      crowd.stored.insert(echoed.begin(), echoed.end());
    }
  }
  halbtest::WriteFile(folder + "/" + p.importer.listName, "");
  const halbtest::RunResult clean = RunImporter(p.importer, folder, StationEnv(1));
  crowd.cleanExit = clean.exitCode;
  crowd.log += clean.out;
  return crowd;
}

}  // namespace importer_test
