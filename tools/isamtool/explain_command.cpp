// isamtool explain: what an error number of the engine means and what the
// operator does, from the table that the man pages show.
#include <cstdlib>

#include "tools/importer/error_guide.h"
#include "tools/isamtool/commands.h"
#include "tools/isamtool/report.h"

namespace isamtool {
namespace {

void PrintEntry(const importer::ErrorEntry& entry, int number, std::ostream& out) {
  out << number << ": " << entry.means << '\n';
  if (entry.number == importer::kIoErrorBase && number != importer::kIoErrorBase) {
    int code = number - importer::kIoErrorBase;
    out << "DOS error " << code << ": " << importer::DosErrorText(code) << '\n';
  }
  out << "What to do: " << entry.action << '\n';
}

// A number as the error line shows it: decimal digits alone.
bool ReadNumber(const std::string& word, int& number) {
  constexpr size_t kMaxDigits = 6;
  if (word.empty() || word.size() > kMaxDigits ||
      word.find_first_not_of("0123456789") != std::string::npos)
    return false;
  number = std::atoi(word.c_str());
  return true;
}

}  // namespace

int RunExplain(const std::string& word, std::ostream& out, std::ostream& err) {
  if (word.empty()) {
    for (const importer::ErrorEntry& entry : importer::ErrorGuide()) {
      PrintEntry(entry, entry.number, out);
      out << '\n';
    }
    return kExitDone;
  }
  int number = 0;
  const importer::ErrorEntry* entry =
      ReadNumber(word, number) ? importer::FindError(number) : nullptr;
  if (entry == nullptr) {
    err << "isamtool explain: " << word << " is no error number of the engine\n";
    return kExitCannotRun;
  }
  PrintEntry(*entry, number, out);
  return kExitDone;
}

}  // namespace isamtool
