// The steps of an import run that both importers take the same way. Each
// step that fails shows its messages and ends the program with the exit code
// of an importer; it returns only when it succeeded.
//
// engine_steps.cpp: the banner, the network setting, the engine start, the
// report of a failed engine operation and the rebuild's progress display.
// import_base.cpp: the open, lock, close and rebuild of the database.
// import_list.cpp: the open of the text list, the store of each of its
// blocks, the check after reading it and the end of the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isam/isam.h"
#include "platform/text_file.h"
#include "tools/importer/import_base.h"

namespace importer {

// The banner of an importer: "`programFile` by Quendel", then the host
// version it is compatible with, and an empty line.
void ShowBanner(const char* programFile);

// The engine's network type for an import.
//
// The built-in setting is 0, a single station. The environment can override
// it, so that an import can share the database with the host or another
// station:
//   HALB_NETTYPE  the network type given to BTInitIsam (0 to 255);
//   HALB_STATION  the station number (IsamStationNumber) for network type 2.
// A HALB_NETTYPE that is not a number from 0 to 255 gives a type that no
// driver knows, so that the engine start fails instead of running a shared
// database as a single station. A HALB_STATION that is not a number from 0 to
// 65535 gives station 0, which the engine refuses for type 2.
constexpr uint8_t kBuiltInNetType = 0;

// The network type to start the engine with. Sets IsamStationNumber when
// HALB_STATION is given; call it before BTInitIsam.
uint8_t NetworkTypeSetting();

// BTInitIsam with the network type of NetworkTypeSetting and the importers'
// start-up values: a minimal pool of page buffers, from expanded memory when
// it has room for them.
void StartEngine();
// True when the engine was started with a network type other than 0.
bool OnNetwork();

// How an importer reports a failed engine operation: the line naming the
// operation, then "IsamErrorNum = " and the number.
void ShowEngineFailure(const std::string& failedLine);

// An empty line, the failure and the `details` lines below it, an empty
// line; then BTReleaseIsam when `release` is set, and the end of the program
// with `exitCode`.
[[noreturn]] void EndAfterFailure(const std::string& failedLine, bool release, int exitCode,
                                  const std::vector<std::string>& details = {});

// Opens the fileblock (shared and journaled when OnNetwork).
//
// A saved data file left by a rebuild that did not finish holds the only
// complete copy of the records: the rebuild is first completed from it. A
// saved file that another station's rebuild still holds makes the database
// busy (RebuildBeforeImport).
//
// A fileblock that must be rebuilt is rebuilt, a missing one is created, and
// either is opened again; a saved file found beside an open fileblock is
// completed the same way. While the fileblock is in use elsewhere the busy
// question is asked (N ends the run with exit code 0). A fileblock whose
// record length or key count is not the program's is refused before
// anything is written; any other failure ends the program.
void OpenImportBase(FileBlock& fb, const ImportBase& base);

// Takes the fileblock lock; while it is refused, asks the busy question and
// tries again on Y. False when the operator answered N.
bool LockImportBase(FileBlock fb, const ImportBase& base);

// The busy question after an empty line: true when the operator answered Y.
bool AskBusyAgain(const ImportBase& base);

// Ends the program as the operator asked, after the lock was declined.
[[noreturn]] void EndAfterDeclinedLock();

// Opens the text list for reading. A missing list shows
// "NAME not Found! - aborting." after an empty line and ends the program;
// the engine's exit handling closes the fileblock left open.
void OpenImportList(platform::TextFile& list, const char* name);

// The store of one block of the list, after its echo: the stored record
// whose key 1 is `key` (cut to 30 characters) is replaced by `record`, or,
// when there is none (any failure of the search counts as none), `record`
// is added as a new record without keys. Then the fileblock is flushed, also
// after a failed store, so that what did change is on disk before the next
// block is read. A record that cannot be stored is reported as
// "`what` not stored: OPERATION failed, IsamErrorNum = n" on the line below
// the echo, and the import goes on.
void StoreRecord(FileBlock fb, const std::string& key, const void* record, const std::string& what);

// After the list was read: a read error ended it early. It is shown as
// "Error reading NAME: DOS error n" and remembered; the blocks read so far
// are stored and the database is rebuilt as usual, and the run then ends
// with exit code 1 (EndImportRun).
void CheckListRead(platform::TextFile& list, const char* name);
// The end of a run that got to its last step: BTReleaseIsam, a line end, and
// exit code 1 after a read error of the list, else 0.
[[noreturn]] void EndImportRun();

// Closes the fileblock, which also gives up the lock.
void CloseImportBase(FileBlock& fb);

// Rebuilds the whole fileblock from its data file (or from the saved data
// file of an interrupted rebuild), showing the progress as it goes: the
// final rebuild of a run. While another station has the fileblock open or
// rebuilds it, the rebuild is not done: on a network after the busy
// question is answered N, on a single station at once; the records stored
// stay in the data file for the next run's rebuild, and the run ends with
// exit code 1.
void RebuildImportBase(const ImportBase& base);

// One try at the rebuild of RebuildImportBase, which shows nothing but the
// progress and ends nothing: busy when another station has the fileblock
// open or rebuilds it, failed with IsamErrorNum set otherwise.
enum class RebuildOutcome { kRebuilt, kBusy, kFailed };
RebuildOutcome RebuildOnce(const ImportBase& base);

// The rebuild before the import (a fileblock that must be rebuilt, or a
// saved file left over). While the fileblock is busy, the busy question is
// asked; N ends the run with exit code 0, as a declined lock does. A single
// station is not asked: the run ends as RebuildImportBase's does.
void RebuildBeforeImport(const ImportBase& base);

// "Working on key --> k   records read --> r   written --> w", the counts
// right-aligned in 6 columns, cut to 80 characters.
std::string ProgressText(int16_t keyNumber, int32_t read, int32_t written);

// Writes `text` of key `keyNumber` (followed by a line end when `lineEnd`)
// at the cursor and puts the cursor back, so that the next progress text
// overwrites it.
void ShowProgressInPlace(int16_t keyNumber, const std::string& text, bool lineEnd);

}  // namespace importer
