/*
 * Puts the recover, import and dry-run subcommands on the command line and starts the one that was
 * given. Define binds the options to members of SalvageCli, CLI11 fills these while it parses, and
 * Run completes them with the kind and the default names before it passes them on. So Define comes
 * before the parse and Run after it, on the same object, which must stay in place in between.
 */
#include "tools/isamtool/salvage_cli.h"

#include <iostream>

#include "tools/isamtool/commands.h"

namespace isamtool {
namespace {

const char kRecover[] = "recover", kImport[] = "import", kDryRun[] = "dry-run";

void AddKind(CLI::App* command, std::string& word) {
  command->add_option("KIND", word, "callers or messages")
      ->required()
      ->check(CLI::IsMember({"callers", "messages"}));
}

// Any word but messages gives callers; that is enough, since the check in AddKind lets just these
// two words through.
RecordKind KindOf(const std::string& word) {
  return word == "messages" ? RecordKind::kMessages : RecordKind::kCallers;
}

}  // namespace

void SalvageCli::Define(CLI::App& app) {
  CLI::App* rec = app.add_subcommand(
      kRecover,
      "salvage the records of a damaged data file into a list for rostload or postload; "
      "writes only the list, never over an existing file unless --force");
  // The three subcommands share kindWord_; the kind in each option struct is set from it only in
  // Run.
  AddKind(rec, kindWord_);
  rec->add_option("NAME", recover_.name, "fileblock name; default USRSFIL or MAILFIL");
  rec->add_option("--output,-o", recover_.output, "the list to write (- for standard output)")
      ->required();
  rec->add_flag("--saved", recover_.saved, "read the saved data file (NAME.SAV) of a cut rebuild");
  rec->add_flag("--force", recover_.force, "replace an existing output file");

  CLI::App* imp = app.add_subcommand(
      kImport,
      "make a CSV or JSON Lines file of the export's columns into a list for the importers; "
      "writes only the list, never over an existing file unless --force");
  AddKind(imp, kindWord_);
  imp->add_option("FILE", import_.input, "the CSV or JSON Lines file")->required();
  imp->add_option("--format,-f", formatWord_, "csv or json; default by FILE's extension")
      ->check(CLI::IsMember({"csv", "json"}, CLI::ignore_case));
  imp->add_option("--output,-o", import_.output, "the list to write (- for standard output)")
      ->required();
  imp->add_flag("--force", import_.force, "replace an existing output file");

  CLI::App* dry =
      app.add_subcommand(kDryRun, "tell what an import of a list would do, writing nothing");
  AddKind(dry, kindWord_);
  dry->add_option("LIST", dryRun_.list, "the list; default CALLERS.LST or MESSAGES.LST");
  dry->add_option("NAME", dryRun_.name, "fileblock name; default USRSFIL or MAILFIL");
}

bool SalvageCli::Has(const std::string& command) const {
  return command == kRecover || command == kImport || command == kDryRun;
}

// Whatever is neither recover nor import runs as dry-run, so the caller asks Has first. The
// default names depend on the kind and so can be filled in only after the parse.
int SalvageCli::Run(const std::string& command, ReadLock& lock) {
  RecordKind kind = KindOf(kindWord_);
  if (command == kRecover) {
    recover_.kind = kind;
    if (recover_.name.empty()) recover_.name = DefaultName(kind);
    return RunRecover(recover_, lock, std::cout, std::cerr);
  }
  if (command == kImport) {
    import_.kind = kind;
    // Without --format the format stays kByName. The check ignores case, so the first letter is
    // folded here: J is 0x4A, and 0x4A | 0x20 is 0x6A, j.
    if (!formatWord_.empty())
      import_.format = (formatWord_[0] | 0x20) == 'j' ? TableFormat::kJson : TableFormat::kCsv;
    return RunImport(import_, std::cerr);
  }
  dryRun_.kind = kind;
  if (dryRun_.name.empty()) dryRun_.name = DefaultName(kind);
  if (dryRun_.list.empty())
    dryRun_.list = kind == RecordKind::kCallers ? "CALLERS.LST" : "MESSAGES.LST";
  return RunDryRun(dryRun_, lock, std::cout, std::cerr);
}

}  // namespace isamtool
