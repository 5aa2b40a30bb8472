/*
 * Answers a lone help word or --version on standard output and ends the program; every other
 * command line falls through to the caller in silence. The argument is compared as a whole, and
 * PrintHelp lays out the caller's texts through PrintSection.
 */
#include "common/program_help.h"

#include <cstdio>
#include <string>

#include "common/suite_version.h"
#include "platform/process.h"

namespace {

constexpr int kExitAnswered = 0;
const char* const kHelpWords[] = {"--help", "-h", "-?", "/?"};
const char kVersionWord[] = "--version";
const char kIndent[] = "  ";

// The heading, then every line of `text` indented below it.
void PrintSection(const char* heading, const char* text) {
  std::string out = std::string(heading) + ":\n" + kIndent;
  for (const char* c = text; *c != '\0'; ++c) {
    out += *c;
    // The indent follows each line break at once, so "a\nb" gives two lines that both start with
    // two blanks.
    if (*c == '\n') out += kIndent;
  }
  std::fputs((out + "\n\n").c_str(), stdout);
}

void PrintHelp(const ProgramHelp& help) {
  std::printf("Usage: %s\n%s\n\n", help.usage, help.purpose);
  PrintSection("Reads", help.reads);
  PrintSection("Writes", help.writes);
  PrintSection("Exit codes", help.exitCodes);
  std::printf(
      "Given exactly one of --help, -h, -? or /? the program shows this text,\n"
      "and given --version the suite's version, and touches no file.\n"
      "The manual: man %s\n",
      help.program);
}

// The match is exact and minds case: "--HELP" or "--help=x" is no help word.
bool IsHelpWord(const std::string& argument) {
  for (const char* word : kHelpWords)
    if (argument == word) return true;
  return false;
}

}  // namespace

void AnswerHelpOrVersion(const ProgramHelp& help) {
  if (platform::ArgumentCount() != 1) return;
  const std::string argument = platform::Argument(1);
  if (IsHelpWord(argument)) {
    PrintHelp(help);
  } else if (argument == kVersionWord) {
    std::puts(SuiteVersionLine(help.program).c_str());
  } else {
    return;
  }
  // Reached only after an answer was printed; the last branch above has returned already.
  platform::Halt(kExitAnswered);
}
