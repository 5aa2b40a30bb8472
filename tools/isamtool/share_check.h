// isamtool share-check: whether a folder that two machines mount can hold
// a database that stations on both share. Two runs, one on each machine,
// meet in the folder and play a short ping-pong through scratch files of
// their own (SHARECHK.*, never a database file), each checking what the
// other did.
#pragma once

#include <ostream>
#include <string>

namespace isamtool {

// Meets the other run in `folder`, waiting at most `waitSeconds` for it,
// plays the check with it and reports on `out` each property as holding or
// not, as this machine sees it. kExitDone when every property holds,
// kExitProblems when one does not, kExitCannotRun when the check could not
// be made (no such folder, no other run met, the other run ended early, a
// third run while two check the folder).
int RunShareCheck(const std::string& folder, int waitSeconds, std::ostream& out, std::ostream& err);

}  // namespace isamtool
