// isamtool: checks, describes and exports a fileblock from its files
// alone, reading only; repairs and copies one, writing.
//
//   1. The command line is parsed (--help and --version end here).
//   2. The engine starts with the network setting of the environment, so
//      that a shared fileblock is read under its temporary read lock.
//   3. The subcommand runs on each fileblock it names.
#include <CLI/CLI.hpp>
#include <cctype>
#include <iostream>
#include <utility>
#include <vector>

#include "isam/dos/dos_layer.h"
#include "platform/process.h"
#include "tools/isamtool/commands.h"
#include "tools/isamtool/copy_command.h"
#include "tools/isamtool/fileblock_files.h"
#include "tools/isamtool/repair_command.h"
#include "tools/isamtool/report.h"

namespace {

using isamtool::ExportFormat;
using isamtool::RecordKind;

constexpr const char* kVersion = "isamtool 1.0 (HALBERON Release 2.01 data utilities)";

struct Options {
  std::string name;
  bool callers = false, messages = false, json = false;
  std::string kindWord, output, formatWord = "lst";
};

// The export formats by the word that names them on the command line.
const std::vector<std::pair<std::string, ExportFormat>>& Formats() {
  static const std::vector<std::pair<std::string, ExportFormat>> formats = {
      {"lst", ExportFormat::kLst},
      {"csv", ExportFormat::kCsv},
      {"json", ExportFormat::kJson},
      {"sqlite", ExportFormat::kSqlite}};
  return formats;
}

RecordKind ForcedKind(const Options& o) {
  if (o.callers) return RecordKind::kCallers;
  if (o.messages) return RecordKind::kMessages;
  return RecordKind::kUnknown;
}

bool Exists(const std::string& name) {
  return isam::FileExists(isamtool::NamesOf(name).data);
}

// NAME as given; without one, the database of the forced kind, or each of
// the two databases found in the current folder.
std::vector<std::string> Targets(const Options& o) {
  if (!o.name.empty()) return {o.name};
  RecordKind forced = ForcedKind(o);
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
  check->add_flag("--messages", o.messages, "check the records as messages")->excludes(callers);
}

void DefineStat(CLI::App& app, Options& o) {
  CLI::App* stat = app.add_subcommand("stat", "print the figures of a fileblock and its keys");
  AddNameArgument(stat, o);
  stat->add_flag("--json", o.json, "one JSON object instead of the table");
}

void DefineExport(CLI::App& app, Options& o) {
  CLI::App* exp = app.add_subcommand("export", "write every live record in record order");
  exp->add_option("KIND", o.kindWord, "callers or messages")
      ->required()
      ->check(CLI::IsMember({"callers", "messages"}));
  exp->add_option("NAME", o.name,
                  "fileblock name; default USRSFIL for callers, MAILFIL for messages");
  exp->add_option("--format,-f", o.formatWord, "lst (default), csv, json or sqlite")
      ->check(CLI::IsMember(Formats(), CLI::ignore_case));
  exp->add_option("--output,-o", o.output, "the file to write; default standard output");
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
  copy->add_option("NAME FOLDER", w.names, "[NAME] FOLDER; without NAME, USRSFIL and MAILFIL")
      ->required()
      ->expected(1, 2);
  copy->add_flag("--force", w.force, "replace files of the copy's names in FOLDER");
}

// A rebuild cut after it moved the data file aside left only the saved
// file: repair looks for that too.
std::vector<std::string> WriteTargets(const std::string& command, const Options& o) {
  std::vector<std::string> targets = Targets(o);
  if (command != "repair" || !o.name.empty() || ForcedKind(o) != RecordKind::kUnknown)
    return targets;
  targets.clear();
  for (RecordKind kind : {RecordKind::kCallers, RecordKind::kMessages}) {
    const std::string name = isamtool::DefaultName(kind);
    if (Exists(name) || isam::FileExists(isamtool::NamesOf(name).saved)) targets.push_back(name);
  }
  return targets;
}

int RunWriting(const std::string& command, Options& o, const WriteOptions& w,
               isamtool::ReadLock& lock) {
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
    code = std::max(code, one);
  }
  return code;
}

int RunNamed(const std::string& command, const Options& o, isamtool::ReadLock& lock) {
  std::vector<std::string> targets = Targets(o);
  if (targets.empty()) {
    std::cerr << "isamtool " << command << ": no NAME given and neither USRSFIL nor MAILFIL here\n";
    return isamtool::kExitCannotRun;
  }
  int code = isamtool::kExitDone;
  for (const std::string& name : targets) {
    int one = command == "check"
                  ? isamtool::RunCheck(name, ForcedKind(o), lock, std::cout, std::cerr)
                  : isamtool::RunStat(name, o.json, lock, std::cout, std::cerr);
    code = std::max(code, one);
  }
  return code;
}

ExportFormat FormatOf(std::string word) {
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [listed, format] : Formats())
    if (listed == word) return format;
  return ExportFormat::kLst;  // the check of --format lets no other word through
}

int RunExport(const Options& o, isamtool::ReadLock& lock) {
  RecordKind kind = o.kindWord == "messages" ? RecordKind::kMessages : RecordKind::kCallers;
  std::string name = o.name.empty() ? isamtool::DefaultName(kind) : o.name;
  return isamtool::RunExport(kind, name, FormatOf(o.formatWord), o.output, lock, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  CLI::App app{
      "Checks, describes and exports a fileblock of the HALBERON databases, reading "
      "only; repair and copy write.",
      "isamtool"};
  app.set_version_flag("--version", kVersion);
  app.require_subcommand(1);
  Options o;
  DefineCheck(app, o);
  DefineStat(app, o);
  DefineExport(app, o);
  WriteOptions w;
  DefineRepair(app, o);
  DefineCopy(app, w);
  try {
    app.parse(argc, argv);  // 1
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? isamtool::kExitDone : isamtool::kExitCannotRun;
  }
  isamtool::ReadLock lock;
  std::string error;
  if (!lock.StartEngine(error)) {  // 2
    std::cerr << "isamtool: " << error << '\n';
    return isamtool::kExitCannotRun;
  }
  const std::string command = app.get_subcommands().front()->get_name();
  if (command == "export") return RunExport(o, lock);  // 3
  if (command == "repair" || command == "copy") return RunWriting(command, o, w, lock);
  return RunNamed(command, o, lock);
}
