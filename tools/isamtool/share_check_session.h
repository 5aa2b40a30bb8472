// The two runs of a share check and the turns they take.
//
// Invariants:
//  1. The runs signal each other through byte-range locks on the lock
//     file SHARECHK.LCK alone, never through the bytes or names they check:
//     each turn has a byte that its run takes before the runs meet and lets
//     go when the turn is done. So a run looks at what the other did only
//     after the other has done it, and must see it at once.
//  2. The data, sizes and names checked lie in other files (SHARECHK.TMP,
//     .NEW, .REN), as a database's data lies in other files than its locks:
//     a file system that refreshes a file only when it is locked does not
//     pass.
//  3. A run that took the first run's byte is the first run until it ends;
//     the second run's byte is held by the other. Each run's presence byte
//     is held until the run ends; a run that finds the other's gone stops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_file.h"

namespace isamtool::share {

enum Property { kExcludes, kReleased, kWrites, kSizes, kCreates, kRenames, kDeletes, kProperties };

enum class Role { kFirst, kSecond };

struct Names {
  std::string lock, data, created, renamed;
};

class Session;

// One turn: done by the run that writes in this half of the check, or by
// the one that checks what it wrote.
struct Turn {
  bool byWriter;
  void (*act)(Session& session);
};

// The turns of one half of the check; the runs play them twice, the first
// run writing in the first half, the second run in the other.
const std::vector<Turn>& HalfTurns();

class Session {
 public:
  Session(const std::string& folder, int waitSeconds);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Each false with `problem` set when the check cannot be made.
  bool Open();
  bool Elect();
  bool Meet();
  bool Play();
  // The first run, at the end: the second run's locks went with it.
  void CheckOtherEnded();
  void RemoveScratch();

  Role role() const { return role_; }
  const Names& names() const { return names_; }
  platform::DosHandle data() const { return data_; }
  // Notes that `property` does not hold; the first reason is kept.
  void Fail(Property property, const std::string& why);
  bool Holds(Property property) const { return why_[property].empty(); }
  const std::string& Why(Property property) const { return why_[property]; }
  bool checked = false;  // the turns were played to their end
  std::string problem;

  // The run that writes in the half being played.
  Role writer = Role::kFirst;
  // What the writer keeps between its turns: the second handle on the
  // data file whose locks the other must meet.
  platform::DosHandle held = platform::kNoHandle;

 private:
  Role ActorOf(size_t turn) const;
  bool TakeOwnTurns();
  bool TakeRetried(uint32_t offset);
  bool OtherPresent();
  bool WaitForTurn(size_t turn);
  bool WaitForOther();
  bool ClaimedByOther();

  std::string folder_;
  int waitSeconds_;
  Names names_;
  Role role_ = Role::kFirst;
  platform::DosHandle lock_ = platform::kNoHandle, data_ = platform::kNoHandle;
  std::string claim_;
  std::string why_[kProperties];
};

}  // namespace isamtool::share
