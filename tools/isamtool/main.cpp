// isamtool: checks, describes and exports a fileblock from its files
// alone, reading only; repairs and copies one, writing.
//
//   1. The command line is parsed (--help, --version and explain, which
//      reads no file, end here).
//   2. The engine starts with the network setting of the environment, so
//      that a shared fileblock is read under its temporary read lock.
//   3. The subcommand runs on each fileblock it names.
#include <CLI/CLI.hpp>
#include <cctype>
#include <iostream>
#include <utility>
#include <vector>

#include "common/suite_version.h"
#include "isam/files/isam_files.h"
#include "platform/process.h"
#include "tools/isamtool/commands.h"
#include "tools/isamtool/copy_command.h"
#include "tools/isamtool/fileblock_files.h"
#include "tools/isamtool/progress.h"
#include "tools/isamtool/repair_command.h"
#include "tools/isamtool/report.h"
#include "tools/isamtool/salvage_cli.h"
#include "tools/isamtool/share_check.h"

namespace {

using isamtool::ExportFormat;
using isamtool::RecordKind;

// One set of values shared by the subcommands, which works because a run has just one of them.
// CLI11 keeps references to these members and fills them during the parse, so the object must
// outlive it.
struct Options {
  std::string name;
  bool callers = false, messages = false, json = false;
  std::string kindWord, output, formatWord = "lst", errorNumber;
  isamtool::ExportOptions exportOptions;
  std::string folder;
  int waitSeconds = 120;
};

// The export formats by the word that names them on the command line.
const std::vector<std::pair<std::string, ExportFormat>>& Formats() {
  // The same table feeds the check of --format and the lookup in FormatOf, so a format added here
  // is both accepted and found.
  static const std::vector<std::pair<std::string, ExportFormat>> formats = {
      {"lst", ExportFormat::kLst},
      {"csv", ExportFormat::kCsv},
      {"json", ExportFormat::kJson},
      {"sqlite", ExportFormat::kSqlite}};
  return formats;
}

// The two flags exclude each other on the command line, so the order of the tests does not matter
// there; kUnknown means that neither was given.
RecordKind ForcedKind(const Options& o) {
  if (o.callers) return RecordKind::kCallers;
  if (o.messages) return RecordKind::kMessages;
  return RecordKind::kUnknown;
}

bool Exists(const std::string& name) {
  // Only the data file counts; a missing index file does not hide a fileblock.
  return isam_files::FileExists(isamtool::NamesOf(name).data);
}

// NAME as given; without one, the database of the forced kind, or each of
// the two databases found in the current folder.
std::vector<std::string> Targets(const Options& o) {
  if (!o.name.empty()) return {o.name};
  RecordKind forced = ForcedKind(o);
  // A forced kind gives its default name without a look at the disk, so only the search below can
  // return an empty list.
  if (forced != RecordKind::kUnknown) return {isamtool::DefaultName(forced)};
  std::vector<std::string> found;
  for (RecordKind kind : {RecordKind::kCallers, RecordKind::kMessages}) {
    if (Exists(isamtool::DefaultName(kind))) found.push_back(isamtool::DefaultName(kind));
  }
  return found;
}

void AddNameArgument(CLI::App* command, Options& o) {
  command->add_option("NAME", o.name,
                      "fileblock name as the engine takes it (a path allowed, no extension); "
                      "default: USRSFIL and MAILFIL in the current folder");
}

void DefineCheck(CLI::App& app, Options& o) {
  CLI::App* check = app.add_subcommand(
      "check", "verify a fileblock from its files alone; exit code 1 when problems are found");
  AddNameArgument(check, o);
  auto* callers = check->add_flag("--callers", o.callers,
                                  "check the records as callers, whatever they look like");
  // Giving both flags is a parse error, which ends the run before any fileblock is opened.
  check->add_flag("--messages", o.messages, "check the records as messages")->excludes(callers);
}

void DefineStat(CLI::App& app, Options& o) {
  CLI::App* stat = app.add_subcommand("stat", "print the figures of a fileblock and its keys");
  AddNameArgument(stat, o);
  stat->add_flag("--json", o.json, "one JSON object instead of the table");
}

void DefineExport(CLI::App& app, Options& o) {
  CLI::App* exp = app.add_subcommand("export", "write every live record in record order");
  // Positionals are filled in the order they are added, so KIND has to be added before NAME.
  exp->add_option("KIND", o.kindWord, "callers or messages")
      ->required()
      ->check(CLI::IsMember({"callers", "messages"}));
  exp->add_option("NAME", o.name,
                  "fileblock name; default USRSFIL for callers, MAILFIL for messages");
  // The check ignores case, so FormatOf has to ignore it as well.
  exp->add_option("--format,-f", o.formatWord, "lst (default), csv, json or sqlite")
      ->check(CLI::IsMember(Formats(), CLI::ignore_case));
  exp->add_option("--output,-o", o.output, "the file to write; default standard output");
  isamtool::ExportOptions& e = o.exportOptions;
  // With the delimiter, A,B arrives as two entries, in the order typed.
  exp->add_option("--fields", e.fields, "the columns wanted, in this order (csv, json, sqlite)")
      ->delimiter(',');
  exp->add_flag("--no-passwords", e.noPasswords, "leave the passwords out (csv, json, sqlite)");
  exp->add_flag("--trim", e.trim,
                "text without its stored blanks at either end (csv, json, sqlite)");
  exp->add_flag("--bom", e.bom, "csv: a UTF-8 byte order mark first, for a spreadsheet");
  exp->add_flag("--safe", e.safe,
                "csv: an apostrophe before a text that a spreadsheet would take for a formula");
}

void DefineExplain(CLI::App& app, Options& o) {
  CLI::App* explain = app.add_subcommand(
      "explain", "what an IsamErrorNum means and what to do about it; without N, every number");
  // Kept as text, so RunExplain receives the word as typed, or an empty string when N is left out.
  explain->add_option("N", o.errorNumber, "the number of the line IsamErrorNum = N");
}

void DefineShareCheck(CLI::App& app, Options& o) {
  CLI::App* share = app.add_subcommand(
      "share-check",
      "run on two machines at once: can FOLDER, which both mount, hold a shared database? "
      "Writes only scratch files SHARECHK.* of its own");
  share->add_option("FOLDER", o.folder, "the database folder as this machine mounts it")
      ->required();
  // The default comes from Options::waitSeconds, and the help text repeats it; change the two
  // together.
  share->add_option("--wait", o.waitSeconds, "seconds to wait for the other run (default 120)")
      ->check(CLI::Range(1, 3600));
}

// repair and copy, the subcommands that write.
struct WriteOptions {
  std::vector<std::string> names;  // copy: [NAME] FOLDER
  bool force = false;
};

void DefineRepair(CLI::App& app, Options& o) {
  CLI::App* repair = app.add_subcommand(
      "repair",
      "WRITES the fileblock: rebuild it as the importers do (data file compacted, every "
      "index built anew, repeats of a unique key to NAME.MSG)");
  AddNameArgument(repair, o);
  auto* callers = repair->add_flag("--callers", o.callers, "rebuild as callers");
  repair->add_flag("--messages", o.messages, "rebuild as messages")->excludes(callers);
}

void DefineCopy(CLI::App& app, WriteOptions& w) {
  CLI::App* copy = app.add_subcommand(
      "copy", "WRITES into FOLDER: a consistent copy of the data and index file, checked");
  // Both words go into one list because the optional one comes first: the last entry is the folder
  // in either case, and a first of two is the name.
  copy->add_option("NAME FOLDER", w.names, "[NAME] FOLDER; without NAME, USRSFIL and MAILFIL")
      ->required()
      ->expected(1, 2);
  copy->add_flag("--force", w.force, "replace files of the copy's names in FOLDER");
}

// A rebuild cut after it moved the data file aside left only the saved
// file: repair looks for that too.
std::vector<std::string> WriteTargets(const std::string& command, const Options& o) {
  std::vector<std::string> targets = Targets(o);
  // Only a repair with neither NAME nor a kind flag searches again; in the other cases the result
  // of Targets stands, including a default name whose files were not looked for.
  if (command != "repair" || !o.name.empty() || ForcedKind(o) != RecordKind::kUnknown)
    return targets;
  targets.clear();
  for (RecordKind kind : {RecordKind::kCallers, RecordKind::kMessages}) {
    const std::string name = isamtool::DefaultName(kind);
    // Either file is enough, and a kind that has both is still listed once.
    if (Exists(name) || isam_files::FileExists(isamtool::NamesOf(name).saved))
      targets.push_back(name);
  }
  return targets;
}

// Runs repair or copy on its targets one after another. The options are taken by non-const
// reference because copy's NAME arrives in the word list and has to be moved to where Targets
// looks for it.
int RunWriting(const std::string& command, Options& o, const WriteOptions& w,
               isamtool::ReadLock& lock) {
  // "copy A B" sets the name to A and leaves B as the folder; "copy B" leaves the name empty, so
  // the default databases present here are copied into B.
  if (command == "copy" && w.names.size() == 2) o.name = w.names.front();
  std::vector<std::string> targets = WriteTargets(command, o);
  if (targets.empty()) {
    std::cerr << "isamtool " << command << ": no NAME given and neither USRSFIL nor MAILFIL here\n";
    return isamtool::kExitCannotRun;
  }
  int code = isamtool::kExitDone;
  for (const std::string& name : targets) {
    int one = command == "repair"
                  ? isamtool::RunRepair(name, ForcedKind(o), lock, std::cout, std::cerr)
                  : isamtool::RunCopy(name, w.names.back(), w.force, lock, std::cout, std::cerr);
    // The highest code of all targets is returned, and a target that fails does not keep the next
    // one from running.
    code = std::max(code, one);
  }
  return code;
}

// The counterpart of RunWriting for the subcommands that only read. It uses Targets directly, so a
// fileblock of which only the saved file is left is not picked up without a NAME.
int RunNamed(const std::string& command, const Options& o, isamtool::ReadLock& lock) {
  std::vector<std::string> targets = Targets(o);
  if (targets.empty()) {
    std::cerr << "isamtool " << command << ": no NAME given and neither USRSFIL nor MAILFIL here\n";
    return isamtool::kExitCannotRun;
  }
  int code = isamtool::kExitDone;
  for (const std::string& name : targets) {
    // Any word other than "check" runs as stat, so a new subcommand needs its own branch in main
    // before this function is reached.
    int one = command == "check"
                  ? isamtool::RunCheck(name, ForcedKind(o), lock, std::cout, std::cerr)
                  : isamtool::RunStat(name, o.json, lock, std::cout, std::cerr);
    code = std::max(code, one);
  }
  return code;
}

ExportFormat FormatOf(std::string word) {
  // tolower is undefined for negative values other than EOF, which a plain char above 7Fh can be,
  // hence the cast to unsigned char first.
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [listed, format] : Formats())
    if (listed == word) return format;
  return ExportFormat::kLst;  // the check of --format lets no other word through
}

int RunExport(const Options& o, isamtool::ReadLock& lock) {
  // The check of KIND lets only the two words through, in lower case, so whatever is not
  // "messages" is "callers".
  RecordKind kind = o.kindWord == "messages" ? RecordKind::kMessages : RecordKind::kCallers;
  std::string name = o.name.empty() ? isamtool::DefaultName(kind) : o.name;
  // Only the error stream is handed over, since standard output may be carrying the exported
  // records.
  return isamtool::RunExport(kind, name, FormatOf(o.formatWord), o.exportOptions, o.output, lock,
                             std::cerr);
}

// The first word that is no option names the subcommand; CLI11 alone would
// call an unknown one a missing one.
bool NamesUnknownSubcommand(const CLI::App& app, int argc, char** argv) {
  // For "isamtool chekc X" this stops at "chekc" and reports it. The first word decides either
  // way, so later arguments such as a NAME are not tested. With options only, or nothing at all,
  // the result is false and the parser deals with the line.
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word.empty() || word[0] == '-') continue;
    // The overload with a filter lists the subcommands that are defined, not those parsed, so they
    // must all have been added before this function is called.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
      if (command->get_name() == word) return false;
    std::cerr << "isamtool: unknown subcommand \"" << word << "\"\n"
              << "Run with --help for the subcommands.\n";
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  CLI::App app{
      "Checks, describes and exports a fileblock of the HALBERON databases, reading "
      "only; repair and copy write.",
      "isamtool"};
  app.set_version_flag("-V,--version", SuiteVersionLine("isamtool"));
  // Exactly one subcommand is required, which is what makes front() valid after the parse.
  app.require_subcommand(1);
  Options o;
  DefineCheck(app, o);
  DefineStat(app, o);
  DefineExport(app, o);
  WriteOptions w;
  DefineRepair(app, o);
  DefineCopy(app, w);
  // Defines subcommands of its own and is asked again after the parse, so it lives as long as the
  // options do.
  isamtool::SalvageCli salvage;
  salvage.Define(app);
  DefineExplain(app, o);
  DefineShareCheck(app, o);
  if (NamesUnknownSubcommand(app, argc, argv)) return isamtool::kExitCannotRun;
  try {
    app.parse(argc, argv);  // 1
  } catch (const CLI::ParseError& e) {
    // CLI11 also throws for --help and --version; exit() prints the text or the message and
    // returns 0 for those two. Its other codes are all turned into kExitCannotRun, so that callers
    // see only this tool's own codes.
    return app.exit(e) == 0 ? isamtool::kExitDone : isamtool::kExitCannotRun;
  }
  const std::string command = app.get_subcommands().front()->get_name();
  // explain and share-check are handled before the engine starts, so they work even where starting
  // it would fail.
  if (command == "explain") return isamtool::RunExplain(o.errorNumber, std::cout, std::cerr);
  if (command == "share-check")
    return isamtool::RunShareCheck(o.folder, o.waitSeconds, std::cout, std::cerr);  // 3
  // One lock object serves the whole run: it starts the engine here and is passed by reference to
  // the subcommand, so it must stay in scope until that returns.
  isamtool::ReadLock lock;
  std::string error;
  if (!lock.StartEngine(error)) {  // 2
    std::cerr << "isamtool: " << error << '\n';
    return isamtool::kExitCannotRun;
  }
  isamtool::Progress::SetCommand(command);
  if (command == "export") return RunExport(o, lock);  // 3
  // The order of these tests matters only for the last call: RunNamed does not refuse an unknown
  // word, so every other subcommand has to be taken out before it.
  if (salvage.Has(command)) return salvage.Run(command, lock);
  if (command == "repair" || command == "copy") return RunWriting(command, o, w, lock);
  return RunNamed(command, o, lock);
}
