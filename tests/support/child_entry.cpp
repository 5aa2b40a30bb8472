#include "tests/support/child_entry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace halbtest {
namespace {

const char* const kVariable = "HALB_TEST_CHILD";

// Built on first use, since the entries register during static
// initialisation in an order across files that nothing fixes.
std::map<std::string, ChildEntry>& Entries() {
  static std::map<std::string, ChildEntry> entries;
  return entries;
}

}  // namespace

bool RegisterChildEntry(const char* name, ChildEntry entry) {
  Entries()[name] = entry;
  return true;
}

void RunChildEntryIfAsked() {
  const char* name = std::getenv(kVariable);
  if (name == nullptr) return;
  const auto found = Entries().find(name);
  if (found == Entries().end()) {
    std::fprintf(stderr, "%s=%s: no such child entry\n", kVariable, name);
    std::exit(125);
  }
  found->second();
  std::exit(0);
}

std::string ChildEntrySetting(const std::string& name) {
  return std::string(kVariable) + "=" + name;
}

std::string SelfPath() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

}  // namespace halbtest
