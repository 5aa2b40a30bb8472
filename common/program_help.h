// The help and version answers of the four programs that otherwise take no
// options (cfgdump, rostdump, rostload, postload). A batch file may start
// them with any arguments, which they pass over (rostload takes any as the
// wish for standard output), so only a command line of exactly one help
// word or --version is taken as a question, and it is answered before the
// program reads or writes any file.
#pragma once

// What a program's help says; each text may span lines ("\n"), which the
// help indents under its heading.
struct ProgramHelp {
  const char* program;    // the command and its man page: "cfgdump"
  const char* usage;      // the command line: "cfgdump"
  const char* purpose;    // what a run does
  const char* reads;      // the files it reads
  const char* writes;     // the files it writes
  const char* exitCodes;  // one line a code: "0  the list was written"
};

// When the command line is exactly one help word, prints the help to
// standard output; when it is exactly --version, prints the suite's
// version line. Either ends the program with exit code 0. Every other
// command line returns at once, without output.
void AnswerHelpOrVersion(const ProgramHelp& help);
