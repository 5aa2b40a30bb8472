// isamtool repair: the importers' rebuild of the caller or the message
// database, without a list, and the kind of records a rebuild takes a
// fileblock to hold. It writes the fileblock: it is the one subcommand
// beside copy that does.
#pragma once

#include <ostream>
#include <string>

#include "tools/isamtool/read_lock.h"
#include "tools/isamtool/record_kind.h"

namespace isamtool {

// The kind a rebuild of NAME would take: the one whose record length and
// key count the header gives (of the saved file when a rebuild left one,
// as the rebuild reads that), else the one the forced kind names, else
// USRSFIL's callers and MAILFIL's messages by the fileblock's name. Unknown,
// with `error` set, when none of them gives one, when the forced kind is
// not the header's, or when the file is too short to hold a record.
RecordKind KindToRebuild(const std::string& name, RecordKind forced, std::string& error);

constexpr int kExitRebuildFailed = 1;  // the saved file, if any, is kept

// Completes a rebuild left over, replays a journal by the importers' open
// and rebuilds the fileblock; the outcome on `out`, failures on `err`.
// Exit code 0 rebuilt, 1 the rebuild failed, 2 it could not run.
int RunRepair(const std::string& name, RecordKind forced, ReadLock& lock, std::ostream& out,
              std::ostream& err);

}  // namespace isamtool
