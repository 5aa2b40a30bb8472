/*
 * Turns error numbers into words for an operator through two constant tables: one pairs each
 * engine error number with its meaning and a remedy, the other pairs DOS error codes with short
 * phrases. The first table is handed out whole for listing or searched for one number, and a span
 * of numbers for report-file errors is folded onto a single row before the search. The DOS phrases
 * are looked up by code and can be joined with a file name into one line of text. Nothing here
 * changes after start-up, so the lookups depend on their arguments alone and may be called in any
 * order.
 */
#include "tools/importer/error_guide.h"

#include <algorithm>

#include "platform/dos_file.h"

namespace importer {
namespace {

// Said of every number that only a fault of the program itself produces.
constexpr const char* kProgramFault =
    "Keep the screen or log of the run and report it as a fault of the program.";

// Each row gives number, meaning and action in the field order of ErrorEntry. The vector is filled
// during static initialisation, so a static initialiser in another source file must not count on
// finding it filled. FindError takes the first row that matches: a second row with the same number
// would be listed by ErrorGuide but never found. A text split over several lines is joined by the
// language without a space, so each piece but the last has to end in one. The IsamErrIoBase row
// answers for a whole range of numbers, not just its own.
const std::vector<ErrorEntry> kGuide = {
    {IsamErrIoBase,
     "The rebuild could not create or write its report file of repeated names (9500 + the DOS "
     "error).",
     "Make the folder writable and free disk space, then run the importer again."},
    {IsamErrPathNotFound, "A folder on the path of a database file does not exist.",
     "Run the program in the folder of the databases, or create the folder."},
    {IsamErrTooManyFiles, "Too many files are open at once.",
     "Raise the limit of open files (ulimit -n) and run again."},
    {IsamErrFileNotFound, "A file of the database does not exist.",
     "Run the program in the folder of the databases; a missing database is created by an import."},
    {IsamErrBadHandle, "The engine used a file handle that is not open.", kProgramFault},
    {IsamErrBadAccessCode, "The engine asked for a file access that the system refused as invalid.",
     kProgramFault},
    {IsamErrTooFewBuffers, "Too few page buffers for the engine to start.",
     "Free memory (or expanded memory, HALB_EMS_PAGES) and run again."},
    {IsamErrInsertRolledBack,
     "A journaled insert of a record failed and was rolled back: nothing changed.",
     "See the error shown before it (a full disk, access denied), mend that and run again."},
    {IsamErrEraseRolledBack,
     "A journaled erase of a record failed and was rolled back: nothing changed.",
     "See the error shown before it, mend that and run again."},
    {IsamErrInsertKeyRolledBack,
     "A journaled insert of a key failed and was rolled back: nothing changed.",
     "See the error shown before it, mend that and run again."},
    {IsamErrEraseKeyRolledBack,
     "A journaled erase of a key failed and was rolled back: nothing changed.",
     "See the error shown before it, mend that and run again."},
    {IsamErrMustRebuild,
     "The database files are damaged or were left in use: the fileblock must be rebuilt.",
     "Run isamtool check, then the command it names (isamtool repair NAME rebuilds the indexes, as "
     "an import does). A data file of another record length or "
     "key count is not a database of this program."},
    {IsamErrRecordTooShort, "A record length below the engine's least of 21 bytes.", kProgramFault},
    {IsamErrNoDescriptorMemory, "Not enough memory for the description of a fileblock.",
     "Free memory and run again."},
    {IsamErrTooManyKeys, "More keys than the engine's 100.", kProgramFault},
    {IsamErrBadKeyLength, "A key length outside 1 to 30.", kProgramFault},
    {IsamErrHeaderTooManyKeys, "The data file's header names more than 100 keys: it is damaged.",
     "Run isamtool check; restore the database from a backup or rebuild it from an export."},
    {IsamErrShortRead, "A read ended before its bytes: a file is shorter than it should be.",
     "Run isamtool check; a cut file needs a rebuild or a backup."},
    {IsamErrShortWrite,
     "A write could not be completed: the disk is full or a file-size limit was reached.",
     "Free disk space (or raise the limit) and run again; what was stored stays."},
    {IsamErrNotOpen, "The fileblock is not open.", kProgramFault},
    {IsamErrNoCreateMemory, "Not enough memory to create a fileblock.",
     "Free memory and run again."},
    {IsamErrNoOpenMemory, "Not enough memory to open a fileblock.", "Free memory and run again."},
    {IsamErrDriveNotReady, "The drive is not ready.",
     "Make the drive or network share available and run again."},
    {IsamErrPageSizeKeyLength,
     "A key's page size does not fit its key length: the index file is damaged.",
     "Run isamtool check, then the command it names (isamtool repair NAME rebuilds the indexes, as "
     "an import does)."},
    {IsamErrPageSizeUneven, "A key's page size is uneven: the index file is damaged.",
     "Run isamtool check, then the command it names (isamtool repair NAME rebuilds the indexes, as "
     "an import does)."},
    {IsamErrKeyTooLong,
     "A key is longer than its index allows (such as a date of too many digits).",
     "Correct the value in the list (the date fields) and run the importer again."},
    {IsamErrRewriteRecordZero, "A rewrite of record number 0, which is the header.", kProgramFault},
    {IsamErrEraseRecordZero, "An erase of record number 0, which is the header.", kProgramFault},
    {IsamErrDos,
     "A DOS call failed (access denied, a read or write fault, a file that exists); the line below "
     "names the file and the DOS error when the engine knows them.",
     "Mend what the DOS error says (the files' modes and owner, the disk) and run again."},
    {IsamErrSharedCommit, "A commit of a shared file failed: no spare handle was left.",
     "Raise the limit of open files (ulimit -n) and run again."},
    {IsamErrCloseFailed, "A fileblock could not be closed: a write or close of its files failed.",
     "Free disk space, then run isamtool check."},
    {IsamErrBadKeyNumber, "A key number outside the fileblock's keys.", kProgramFault},
    {IsamErrRollbackFailed,
     "A journal in the DIA file could not be replayed, or a change failed and could not be rolled "
     "back.",
     "Make the data and index files writable and run again; a journal of other files (a backup put "
     "back) is moved away."},
    {IsamErrKeyNotFound, "No such key in the index.",
     "Shown by a search only; an import treats it as a new record."},
    {IsamErrEraseKeyNotFound,
     "An erase found no such key of that record: the index does not match the data.",
     "Run isamtool check, then the command it names (isamtool repair NAME rebuilds the indexes, as "
     "an import does)."},
    {IsamErrDuplicateKey, "The key and record are in the index already.",
     "Run isamtool check, then the command it names (isamtool repair NAME rebuilds the indexes, as "
     "an import does)."},
    {IsamErrNoMoreKeys, "No further keys in the index.",
     "Shown by a search only; nothing is wrong."},
    {IsamErrPathLost, "The position in the index was lost: another station changed it meanwhile.",
     "Run again."},
    {IsamErrBadNetType,
     "HALB_NETTYPE names no network type that is available, or HALB_STATION is out of range.",
     "Set HALB_NETTYPE to 0, 2 or 6 (and HALB_STATION to 1 to 50 for type 2) and run again."},
    {IsamErrNetShutDown, "The network part of the engine could not shut down.",
     "Run isamtool stat; a station slot may stay held until the program's end."},
    {IsamErrCloseUnlock, "A lock could not be released at the close.",
     "Run again; the lock ends with the program."},
    {IsamErrLockBusy,
     "Another station holds the fileblock lock, or a rebuild or create runs elsewhere.",
     "Wait until the other station is done (isamtool stat shows the holders) and run again."},
    {IsamErrUnlockFailed, "A lock could not be released.",
     "Run again; the lock ends with the program."},
    {IsamErrReadUnlockFailed, "A temporary read lock could not be released.",
     "Run again; the lock ends with the program."},
    {IsamErrOpenUnlockFailed, "A lock of the open could not be released.",
     "Run again; the lock ends with the program."},
    {IsamErrInUseElsewhere,
     "The database is in use by another station, or a rebuild or create holds it.",
     "Wait until it is free (isamtool stat shows who holds it) and run again."},
    {IsamErrNoNetMemory, "Not enough memory for the network part of the engine.",
     "Free memory and run again."},
    {IsamErrDosReadOnlyOrShared, "A DOS call failed on a read-only or shared fileblock.",
     "Mend what the DOS error says (modes, the share) and run again."},
    {IsamErrNotLocked, "A change to a shared fileblock that this station has not locked.",
     kProgramFault},
    {IsamErrReadLockFailed, "The temporary read lock of a shared fileblock could not be taken.",
     "Another station holds the fileblock lock: wait and run again."},
    {IsamErrRebuildRename, "The rebuild could not rename the data file to its saved file.",
     "Make the folder writable; move away an old NAME.SAV only after isamtool check, then run "
     "again."},
    {IsamErrRebuildMemory, "Not enough memory for the rebuild's record buffers.",
     "Free memory and run again."},
    {IsamErrRebuildRecordLength, "A record length above 65535 for the rebuild.", kProgramFault},
    {IsamErrCopyMemory, "Not enough memory for a copy buffer.", "Free memory and run again."},
    {IsamErrReadOnlyRollback, "A rollback was asked of a read-only fileblock.", kProgramFault},
    {IsamErrReadOnlyDia, "A read-only open would have to write the DIA file.",
     "Run the program where the database can be written, or without HALB_NETTYPE."},
    {IsamErrBadHandleMagic, "An operation on a fileblock that is not open.", kProgramFault},
    {IsamErrInitTwice, "The engine was started twice.", kProgramFault},
    {IsamErrNotInitialised, "The engine was not started.", kProgramFault},
    {IsamErrProgressStopped, "The rebuild was stopped by its progress display.",
     "Run the importer again; it completes the rebuild."},
    {IsamErrNotImplemented, "An operation of a later release of the engine.", kProgramFault},
};

// One row of the DOS table. The text is a lower-case fragment without a full stop, because
// DosFailureLine puts it in the middle of a line.
struct DosText {
  // DosErrorText compares this with an int. The code is widened for that and the argument is not
  // narrowed, so a negative argument or one above 65535 matches no row instead of wrapping onto
  // one.
  uint16_t code;
  const char* text;
};

// Searched from the top by DosErrorText, so the order of the rows carries no meaning. A code
// without a row is still usable: it gets the general wording, and DosFailureLine adds its number.
const DosText kDosTexts[] = {
    {platform::kDosInvalidFunction, "invalid function"},
    {platform::kDosFileNotFound, "file not found"},
    {platform::kDosPathNotFound, "path not found"},
    {platform::kDosTooManyOpenFiles, "too many open files"},
    {platform::kDosAccessDenied, "access denied"},
    {platform::kDosInvalidHandle, "invalid handle"},
    {platform::kDosInsufficientMemory, "not enough memory"},
    {platform::kDosInvalidAccessCode, "invalid access code"},
    {platform::kDosNotSameDevice, "not the same device"},
    {platform::kDosWriteProtected, "write-protected"},
    {platform::kDosDriveNotReady, "drive not ready"},
    {platform::kDosSeekError, "seek error"},
    {platform::kDosWriteFault, "write fault"},
    {platform::kDosReadFault, "read fault"},
    {platform::kDosGeneralFailure, "general failure"},
    {platform::kDosSharingViolation, "sharing violation"},
    {platform::kDosLockViolation, "lock violation"},
    {platform::kDosDiskFull, "disk full"},
    {platform::kDosFileExists, "file exists"},
};

}  // namespace

// Hands out the table itself, not a copy. FindError returns pointers into this same vector, so an
// entry found there is the very element seen when walking the list.
const std::vector<ErrorEntry>& ErrorGuide() {
  return kGuide;
}

// Works in two steps: a number inside the report-file range is first replaced by the base of the
// range, then the table is searched from the start. The result points into the constant table, so
// the caller must not free it, and it must test for nullptr, which is what a number without a row
// gives.
const ErrorEntry* FindError(int number) {
  // The base needs no change, hence the strict lower bound, while the last number of the range is
  // included. With the base at 9500, both 9505 and 9599 become 9500, and 9600 stays as it is. Only
  // the local copy changes: the entry found does not tell which DOS error was added, so a caller
  // that wants the 5 of 9505 has to take it from its own number.
  if (number > kIoErrorBase && number <= kIoErrorLast) number = kIoErrorBase;
  // The lambda copies `number` as it stands here, so the folding of the range has to come before
  // the search. The search is linear and does not rely on the ascending order of the rows.
  auto it = std::find_if(kGuide.begin(), kGuide.end(),
                         [number](const ErrorEntry& e) { return e.number == number; });
  // The end test comes first because the end iterator must not be dereferenced. The pointer stays
  // good after the return since the vector is constant and never moves its elements.
  return it == kGuide.end() ? nullptr : &*it;
}

// Returns an owned string, never an empty one: either the phrase of the first matching row or the
// general wording.
std::string DosErrorText(int code) {
  for (const DosText& d : kDosTexts)
    if (d.code == code) return d.text;
  // The code itself is left out here. A caller that shows this text alone loses the number, while
  // DosFailureLine appends it.
  return "DOS error";
}

// Builds the line from the bare file name, the phrase of DosErrorText and the code. It adds no
// line end, and the empty result lets a caller tell that there is nothing to show.
std::string DosFailureLine(const std::string& file, int code) {
  // One missing half is enough to drop the line. Code 0 stands for no error, so without this test
  // a known file would be shown with "DOS error 0".
  if (file.empty() || code == 0) return "";
  // The last slash counts, so nested folders are all cut off: for "data/db/USRSFIL.DAT" this is
  // position 7.
  size_t slash = file.find_last_of('/');
  // The name begins one past the slash, at 8 in that example, which leaves "USRSFIL.DAT". A name
  // without a slash is used whole.
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  // The number is written even when the phrase is known, so that a code n without a row still
  // reads "NAME: DOS error (DOS error n)" and can be looked up.
  return name + ": " + DosErrorText(code) + " (DOS error " + std::to_string(code) + ")";
}

}  // namespace importer
