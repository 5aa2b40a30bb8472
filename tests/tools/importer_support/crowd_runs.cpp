#include "tests/tools/importer_support/crowd_runs.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "tests/support/files.h"
#include "tests/support/program_child.h"
#include "tests/tools/importer_support/busy_runs.h"
#include "tests/tools/importer_support/other_station.h"
#include "tests/tools/importer_support/stations.h"

namespace importer_test {
namespace {

using halbtest::ProgramChild;
using State = ProgramChild::State;

constexpr int kPatienceMs = 20000;  // a station that takes longer is stuck
constexpr char kIdleDiaByte = 0;    // all that an idle DIA file holds

// The fault plan that freezes a station at `stop`. Each aims at the first
// operation of its kind on its file, which is where the lock is taken in
// every run: a run's first region call on the data file is the mark of its
// open, the only exclusive lock of the data file is the rebuild's, the list
// is opened right after the fileblock lock.
std::string StopPlan(const Importer& importer, StopAt stop) {
  switch (stop) {
    case StopAt::kNowhere:
      return "";
    case StopAt::kOpenMark:
      return "r1:stop@" + importer.File(".DAT");
    case StopAt::kOpenByte:
      return "l1:stop@" + importer.File(".DIA");
    case StopAt::kFileblockLock:
      return "a1:stop@" + importer.listName;
    case StopAt::kStoring:
      return "c2:stop@" + importer.File(".DAT");
    case StopAt::kRebuildMark:
      return "l1:stop@" + importer.File(".DAT");
    case StopAt::kRebuildMoved:
      return "a1:stop@" + importer.File(".SAV");
    case StopAt::kDataFileMade:
      return "w1:stop@" + importer.File(".DAT");
  }
  return "";
}

const char* StopName(StopAt stop) {
  static const char* const kNames[] = {
      "-",       "open mark",    "open byte",     "fileblock lock",
      "storing", "rebuild mark", "rebuild moved", "data file made"};
  return kNames[static_cast<int>(stop)];
}

// True while process `pid` has the file `path` open.
bool HoldsFile(pid_t pid, const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    char target[4096];
    ssize_t n = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) found = true;
  }
  closedir(dir);
  return found;
}

struct Station {
  CrowdStation row;
  int number;  // its network station, or its place in the table
  std::string list;
  std::unique_ptr<ProgramChild> child;
  bool started = false, frozen = false, stoppedOnce = false;
  int exitCode = -1;
};

class CrowdPlay {
 public:
  CrowdPlay(const CrowdProgram& program, const CrowdScenario& scenario, const std::string& folder)
      : program_(program), scenario_(scenario), folder_(folder) {
    for (size_t s = 0; s < scenario.stations.size(); ++s) {
      const int number = static_cast<int>(s) + 1;
      stations_.push_back({scenario.stations[s], number, program.list(number), nullptr});
    }
  }
  ~CrowdPlay() {
    for (Station& s : stations_)
      if (s.child) s.child->Kill();
  }

  // Plays the steps, then lets every station still frozen go on in turn
  // (one that reached its stop only now too).
  bool Play() {
    for (const CrowdStep& step : scenario_.steps)
      if (!Move(step)) return false;
    host_.reset();
    for (size_t s = 0; s < stations_.size(); ++s) {
      const int station = static_cast<int>(s);
      while (stations_[s].started && stations_[s].exitCode < 0) {
        const CrowdMove move = stations_[s].frozen ? CrowdMove::kGoOn : CrowdMove::kWait;
        if (!Move({move, station})) return false;
      }
    }
    return true;
  }
  std::string failure;
  const std::vector<Station>& stations() const { return stations_; }

 private:
  bool Move(const CrowdStep& step) {
    if (step.move >= CrowdMove::kHostSlot) return MoveHost(step.move);
    Station& st = stations_[static_cast<size_t>(step.station)];
    if (step.move == CrowdMove::kRun || step.move == CrowdMove::kBehind) Start(st);
    // A station that has echoed nothing gets its list again, whether it
    // opened it already or not; one that went on before its stop was refused.
    if (step.move == CrowdMove::kGoOn && st.frozen) {
      if (EchoedValues(st.child->Output(), program_.echoTag).empty()) PutList(st.list);
      st.frozen = false;
      st.child->Signal(SIGCONT);
    }
    return WaitFor(st, step.move == CrowdMove::kBehind);
  }

  bool MoveHost(CrowdMove move) {
    host_.reset();
    if (move == CrowdMove::kHostLetsGo) return true;
    const std::string dia = folder_ + "/" + program_.importer.File(".DIA");
    if (!halbtest::FileExists(dia)) halbtest::WriteFile(dia, std::string(1, kIdleDiaByte));
    host_ = std::make_unique<HeldSlot>(dia, move == CrowdMove::kHostSlot ? kOtherStationSlot : 0);
    if (!host_->held()) failure = "the host could not take its byte of the DIA file";
    return host_->held();
  }

  void Start(Station& st) {
    PutList(st.list);
    std::vector<std::string> env;
    if (st.row.networked) env = StationEnv(st.number);
    const std::string plan = StopPlan(program_.importer, st.row.stop);
    if (!plan.empty()) env.push_back("HALB_FAULT=" + plan);
    st.child = std::make_unique<ProgramChild>(
        halbtest::RunOptions{.program = program_.importer.program, .folder = folder_, .env = env});
    st.child->CloseInput();  // a busy question is answered N
    st.started = true;
  }

  // A list opened stays the station's: the next one takes the other's place.
  void PutList(const std::string& list) {
    const std::string path = folder_ + "/" + program_.importer.listName;
    halbtest::WriteFile(path + ".next", list);
    std::rename((path + ".next").c_str(), path.c_str());
  }

  // Until `st` is frozen or has ended (or, `behind`, has the data file
  // open), reading every station's output meanwhile.
  bool WaitFor(Station& st, bool behind) {
    char* real = realpath(folder_.c_str(), nullptr);
    const std::string data =
        std::string(real ? real : folder_.c_str()) + "/" + program_.importer.File(".DAT");
    free(real);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (std::chrono::steady_clock::now() < until) {
      for (Station& other : stations_)
        if (other.started && other.exitCode < 0 && &other != &st) Note(other, other.child->Poll(1));
      Note(st, st.child->Poll(1));
      if (st.frozen || st.exitCode >= 0) return true;
      if (behind && HoldsFile(st.child->Pid(), data)) return true;
    }
    failure = "station " + std::to_string(st.number) + " is stuck";
    return false;
  }

  void Note(Station& st, State state) {
    if (state == State::kStopped && !st.frozen) st.frozen = st.stoppedOnce = true;
    if (state == State::kEnded && st.exitCode < 0) st.exitCode = st.child->Wait();
  }

  const CrowdProgram& program_;
  const CrowdScenario& scenario_;
  std::string folder_;
  std::vector<Station> stations_;
  std::unique_ptr<HeldSlot> host_;
};

// The blocks that a station's output echoes and reports as not stored
// ("Caller 3 not stored: ..." for its third block).
std::set<std::string> NotStored(const CrowdProgram& program, const std::string& output,
                                const std::vector<std::string>& echoed) {
  std::set<std::string> names;
  for (size_t b = 0; b < echoed.size(); ++b) {
    const std::string report = program.importer.kind + " " + std::to_string(b + 1) + " not stored:";
    if (output.find(report) != std::string::npos) names.insert(echoed[b]);
  }
  return names;
}

// What one station's run says of itself, against its row.
std::string CheckStation(const CrowdProgram& program, const Station& st, bool first) {
  const std::string& out = st.child->Output();
  const size_t echoed = EchoedValues(out, program.echoTag).size();
  if (first && !st.stoppedOnce) return "was never frozen";
  if (st.exitCode != 0 && st.exitCode != 1) return "ended with " + std::to_string(st.exitCode);
  if (st.row.refused && echoed > 0) return "stored while another station held the database";
  const bool asked = out.find(BusyQuestion(program.importer)) != std::string::npos;
  if (st.exitCode == 0 && !asked && echoed != static_cast<size_t>(program.blocksEach))
    return "ended with 0 after " + std::to_string(echoed) + " blocks, not refused";
  return "";
}

std::string Log(const CrowdProgram& program, const std::vector<Station>& stations) {
  std::string log;
  for (const Station& st : stations) {
    if (!st.started) continue;
    const std::string& out = st.child->Output();
    log += "--- station " + std::to_string(st.number) + (st.row.networked ? " (network)" : "") +
           ", frozen at " + (st.stoppedOnce ? StopName(st.row.stop) : "-") + ", exit " +
           std::to_string(st.exitCode) + ", " +
           std::to_string(EchoedValues(out, program.echoTag).size()) + " echoed; its end:\n" +
           out.substr(out.size() > 400 ? out.size() - 400 : 0) + "\n";
  }
  return log;
}

// Every block that was there or that a run stored, exactly once; a block
// reported not stored at most once; nothing that no run echoed.
std::string CheckStored(const CrowdProgram& program, const std::vector<Station>& stations,
                        const std::multiset<std::string>& before, const std::string& folder) {
  std::set<std::string> expected(before.begin(), before.end()), maybe;
  for (const Station& st : stations) {
    if (!st.started) continue;
    const std::vector<std::string> echoed = EchoedValues(st.child->Output(), program.echoTag);
    const std::set<std::string> failed = NotStored(program, st.child->Output(), echoed);
    for (const std::string& name : echoed) (failed.count(name) ? maybe : expected).insert(name);
  }
  const std::multiset<std::string> stored = program.stored(folder);
  std::string text;
  int lost = 0;
  for (const std::string& name : expected)
    if (stored.count(name) != 1) {
      if (stored.count(name) == 0) ++lost;
      if (stored.count(name) > 1 || lost <= 5)
        text += name + " stored " + std::to_string(stored.count(name)) + " times\n";
    }
  if (lost > 0) text += std::to_string(lost) + " of " + std::to_string(expected.size()) + " lost\n";
  for (const std::string& name : std::set<std::string>(stored.begin(), stored.end()))
    if (!expected.count(name) && (!maybe.count(name) || stored.count(name) > 1))
      text += name + " stored " + std::to_string(stored.count(name)) + " times, not expected\n";
  return text;
}

}  // namespace

void PrintTo(const CrowdScenario& scenario, std::ostream* os) {
  *os << scenario.name;
}

std::string PlayCrowd(const CrowdProgram& program, const CrowdScenario& scenario,
                      const std::string& folder) {
  if (!scenario.fromNothing) {
    halbtest::WriteFile(folder + "/" + program.importer.listName, program.list(0));
    const halbtest::RunResult load = RunImporter(program.importer, folder);
    if (load.exitCode != 0) return "the load before: " + load.out;
  }
  const std::multiset<std::string> before = program.stored(folder);
  CrowdPlay crowd(program, scenario, folder);
  const std::vector<Station>& stations = crowd.stations();
  if (!crowd.Play()) return crowd.failure + "\n" + Log(program, stations);  // each killed
  std::string text;
  for (const Station& st : stations) {
    const CrowdStep& start = scenario.steps[0];
    const bool first =
        start.move == CrowdMove::kRun && &st == &stations[static_cast<size_t>(start.station)];
    if (!st.started) continue;
    if (std::string v = CheckStation(program, st, first); !v.empty())
      text += "station " + std::to_string(st.number) + " " + v + "\n";
  }
  halbtest::WriteFile(folder + "/" + program.importer.listName, "");
  const halbtest::RunResult clean = RunImporter(program.importer, folder);
  if (clean.exitCode != 0)
    text += "the clean run ended with " + std::to_string(clean.exitCode) + ":\n" + clean.out;
  text += CheckStored(program, stations, before, folder);
  if (std::string v = program.verify(folder); !v.empty()) text += "database: " + v + "\n";
  if (std::string v = IsamtoolCheck(program.importer, folder); !v.empty())
    text += "isamtool check: " + v;
  return text.empty() ? "" : text + Log(program, stations);
}

}  // namespace importer_test
