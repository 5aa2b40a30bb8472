/*
 * Runs one side of the share check from start to end and turns what the session found into a
 * report and an exit code. The session's steps run in a fixed order, each only when the one before
 * succeeded: open, elect, meet, play. A property that fails outweighs a check that was cut short,
 * so the exit code tells of problems even when the turns were not played to their end.
 */
#include "tools/isamtool/share_check.h"

#include "tools/isamtool/report.h"
#include "tools/isamtool/share_check_session.h"

namespace isamtool {
namespace {

using share::Property;

// Indexed by Property, so the order here must follow the enum's.
const char* const kPropertyText[share::kProperties] = {
    "a lock taken on one machine keeps the other out",
    "a lock goes when its holder ends",
    "the other machine's writes are seen at once",
    "the other machine's size changes are seen at once",
    "the other machine's creates are seen at once",
    "the other machine's renames are seen at once",
    "the other machine's deletes are seen at once",
};

// Each property, holding, not holding (with the first reason), or not
// checked when the runs did not get through their turns; the count of
// those that do not hold.
int ReportProperties(const share::Session& s, std::ostream& out) {
  int failed = 0;
  for (int p = 0; p < share::kProperties; ++p) {
    const Property property = static_cast<Property>(p);
    out << "  " << kPropertyText[p] << ": ";
    if (!s.Holds(property)) {
      out << "does not hold (" << s.Why(property) << ")\n";
      ++failed;
    } else {
      out << (s.checked ? "holds\n" : "not checked\n");
    }
  }
  return failed;
}

}  // namespace

int RunShareCheck(const std::string& folder, int waitSeconds, std::ostream& out,
                  std::ostream& err) {
  share::Session s(folder, waitSeconds);
  const bool met = s.Open() && s.Elect() && s.Meet();
  if (met) {
    out << "isamtool share-check: " << folder << ", the "
        << (s.role() == share::Role::kFirst ? "first" : "second") << " of two runs\n";
    // Only the first run stays to see the other's locks go; the second run just ends, which is
    // what the first one waits for.
    if (s.Play() && s.role() == share::Role::kFirst) s.CheckOtherEnded();
  }
  // Locks that fail in Elect or Meet are a finding although no other run was met, so the
  // properties are then reported too.
  const int failed = met || !s.Holds(share::kExcludes) ? ReportProperties(s, out) : 0;
  s.RemoveScratch();
  if (!s.problem.empty()) err << "isamtool share-check: " << s.problem << '\n';
  if (failed > 0) {
    out << folder << " cannot hold a shared database: " << failed << " of " << share::kProperties
        << " properties do not hold\n";
    return kExitProblems;
  }
  if (!s.checked) return kExitCannotRun;
  out << folder << " can hold a shared database, as this machine sees it\n";
  return kExitDone;
}

}  // namespace isamtool
