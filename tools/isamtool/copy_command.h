// isamtool copy: a consistent copy of a fileblock's data and index files
// into a folder while stations may be working on it, checked once made. It
// writes only the copy's files, never a file of the fileblock copied.
#pragma once

#include <ostream>
#include <string>

#include "tools/isamtool/read_lock.h"

namespace isamtool {

constexpr int kExitCopyUnsound = 1;  // the copy is made, but its check found problems

// Copies NAME's data and index files into `folder` under their own names;
// `replace`: files of those names there are replaced. The copy's check on
// `out`, refusals and failures on `err`. Exit code 0 copied and sound,
// 1 copied but not sound, 2 nothing copied.
int RunCopy(const std::string& name, const std::string& folder, bool replace, ReadLock& lock,
            std::ostream& out, std::ostream& err);

}  // namespace isamtool
