/*
 * Picks the name from one of two sources, then shortens and upper-cases it alike.
 */
#include "platform/machine_name.h"

#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {
constexpr size_t kMachineNameLength = 15;
}

std::string MachineName() {
  std::string name;
  if (const char* set = std::getenv("HALB_MACHINE_NAME")) {
    name = set;
  } else {
    char host[256] = {};
    // The spare zero byte ends even a truncated name; on failure the name stays empty.
    if (gethostname(host, sizeof host - 1) == 0) name = host;
  }
  name = name.substr(0, kMachineNameLength);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

}  // namespace platform
