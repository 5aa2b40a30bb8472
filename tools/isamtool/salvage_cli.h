// The command lines of recover, import and dry-run, kept apart from the
// reading subcommands' so that each part of the tool is defined in one place.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "tools/isamtool/read_lock.h"
#include "tools/isamtool/salvage_commands.h"

namespace isamtool {

class SalvageCli {
 public:
  void Define(CLI::App& app);
  // True when `command` is one of the three.
  bool Has(const std::string& command) const;
  int Run(const std::string& command, ReadLock& lock);

 private:
  std::string kindWord_, formatWord_;
  RecoverOptions recover_;
  ImportOptions import_;
  DryRunOptions dryRun_;
};

}  // namespace isamtool
