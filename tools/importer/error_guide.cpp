#include "tools/importer/error_guide.h"

#include <algorithm>

#include "platform/dos_file.h"

namespace importer {
namespace {

// Said of every number that only a fault of the program itself produces.
constexpr const char* kProgramFault =
    "Keep the screen or log of the run and report it as a fault of the program.";

const std::vector<ErrorEntry> kGuide = {
    {9500,
     "The rebuild could not create or write its report file of repeated names (9500 + the DOS "
     "error).",
     "Make the folder writable and free disk space, then run the importer again."},
    {9900, "A folder on the path of a database file does not exist.",
     "Run the program in the folder of the databases, or create the folder."},
    {9901, "Too many files are open at once.",
     "Raise the limit of open files (ulimit -n) and run again."},
    {9903, "A file of the database does not exist.",
     "Run the program in the folder of the databases; a missing database is created by an import."},
    {9904, "The engine used a file handle that is not open.", kProgramFault},
    {9908, "The engine asked for a file access that the system refused as invalid.", kProgramFault},
    {10000, "Too few page buffers for the engine to start.",
     "Free memory (or expanded memory, HALB_EMS_PAGES) and run again."},
    {10001, "A journaled insert of a record failed and was rolled back: nothing changed.",
     "See the error shown before it (a full disk, access denied), mend that and run again."},
    {10002, "A journaled erase of a record failed and was rolled back: nothing changed.",
     "See the error shown before it, mend that and run again."},
    {10003, "A journaled insert of a key failed and was rolled back: nothing changed.",
     "See the error shown before it, mend that and run again."},
    {10004, "A journaled erase of a key failed and was rolled back: nothing changed.",
     "See the error shown before it, mend that and run again."},
    {10010, "The database files are damaged or were left in use: the fileblock must be rebuilt.",
     "Run isamtool check, then the command it names (isamtool repair NAME rebuilds the indexes, as "
     "an import does). A data file of another record length or "
     "key count is not a database of this program."},
    {10020, "A record length below the engine's least of 21 bytes.", kProgramFault},
    {10030, "Not enough memory for the description of a fileblock.", "Free memory and run again."},
    {10050, "More keys than the engine's 100.", kProgramFault},
    {10055, "A key length outside 1 to 30.", kProgramFault},
    {10060, "The data file's header names more than 100 keys: it is damaged.",
     "Run isamtool check; restore the database from a backup or rebuild it from an export."},
    {10070, "A read ended before its bytes: a file is shorter than it should be.",
     "Run isamtool check; a cut file needs a rebuild or a backup."},
    {10075, "A write could not be completed: the disk is full or a file-size limit was reached.",
     "Free disk space (or raise the limit) and run again; what was stored stays."},
    {10080, "The fileblock is not open.", kProgramFault},
    {10090, "Not enough memory to create a fileblock.", "Free memory and run again."},
    {10100, "Not enough memory to open a fileblock.", "Free memory and run again."},
    {10110, "The drive is not ready.", "Make the drive or network share available and run again."},
    {10120, "A key's page size does not fit its key length: the index file is damaged.",
     "Run isamtool check, then the command it names (isamtool repair NAME rebuilds the indexes, as "
     "an import does)."},
    {10121, "A key's page size is uneven: the index file is damaged.",
     "Run isamtool check, then the command it names (isamtool repair NAME rebuilds the indexes, as "
     "an import does)."},
    {10125, "A key is longer than its index allows (such as a date of too many digits).",
     "Correct the value in the list (the date fields) and run the importer again."},
    {10130, "A rewrite of record number 0, which is the header.", kProgramFault},
    {10135, "An erase of record number 0, which is the header.", kProgramFault},
    {10140,
     "A DOS call failed (access denied, a read or write fault, a file that exists); the line below "
     "names the file and the DOS error when the engine knows them.",
     "Mend what the DOS error says (the files' modes and owner, the disk) and run again."},
    {10150, "A commit of a shared file failed: no spare handle was left.",
     "Raise the limit of open files (ulimit -n) and run again."},
    {10160, "A fileblock could not be closed: a write or close of its files failed.",
     "Free disk space, then run isamtool check."},
    {10164, "A key number outside the fileblock's keys.", kProgramFault},
    {10180,
     "A journal in the DIA file could not be replayed, or a change failed and could not be rolled "
     "back.",
     "Make the data and index files writable and run again; a journal of other files (a backup put "
     "back) is moved away."},
    {10200, "No such key in the index.",
     "Shown by a search only; an import treats it as a new record."},
    {10220, "An erase found no such key of that record: the index does not match the data.",
     "Run isamtool check, then the command it names (isamtool repair NAME rebuilds the indexes, as "
     "an import does)."},
    {10230, "The key and record are in the index already.",
     "Run isamtool check, then the command it names (isamtool repair NAME rebuilds the indexes, as "
     "an import does)."},
    {10250, "No further keys in the index.", "Shown by a search only; nothing is wrong."},
    {10255, "The position in the index was lost: another station changed it meanwhile.",
     "Run again."},
    {10310,
     "HALB_NETTYPE names no network type that is available, or HALB_STATION is out of range.",
     "Set HALB_NETTYPE to 0, 2 or 6 (and HALB_STATION to 1 to 50 for type 2) and run again."},
    {10315, "The network part of the engine could not shut down.",
     "Run isamtool stat; a station slot may stay held until the program's end."},
    {10322, "A lock could not be released at the close.",
     "Run again; the lock ends with the program."},
    {10330, "Another station holds the fileblock lock, or a rebuild or create runs elsewhere.",
     "Wait until the other station is done (isamtool stat shows the holders) and run again."},
    {10340, "A lock could not be released.", "Run again; the lock ends with the program."},
    {10341, "A temporary read lock could not be released.",
     "Run again; the lock ends with the program."},
    {10342, "A lock of the open could not be released.",
     "Run again; the lock ends with the program."},
    {10355, "The database is in use by another station, or a rebuild or create holds it.",
     "Wait until it is free (isamtool stat shows who holds it) and run again."},
    {10356, "Not enough memory for the network part of the engine.", "Free memory and run again."},
    {10397, "A DOS call failed on a read-only or shared fileblock.",
     "Mend what the DOS error says (modes, the share) and run again."},
    {10398, "A change to a shared fileblock that this station has not locked.", kProgramFault},
    {10399, "The temporary read lock of a shared fileblock could not be taken.",
     "Another station holds the fileblock lock: wait and run again."},
    {10410, "The rebuild could not rename the data file to its saved file.",
     "Make the folder writable; move away an old NAME.SAV only after isamtool check, then run "
     "again."},
    {10411, "Not enough memory for the rebuild's record buffers.", "Free memory and run again."},
    {10412, "A record length above 65535 for the rebuild.", kProgramFault},
    {10420, "Not enough memory for a copy buffer.", "Free memory and run again."},
    {10430, "A rollback was asked of a read-only fileblock.", kProgramFault},
    {10440, "A read-only open would have to write the DIA file.",
     "Run the program where the database can be written, or without HALB_NETTYPE."},
    {10445, "An operation on a fileblock that is not open.", kProgramFault},
    {10450, "The engine was started twice.", kProgramFault},
    {10455, "The engine was not started.", kProgramFault},
    {10460, "The rebuild was stopped by its progress display.",
     "Run the importer again; it completes the rebuild."},
    {10499, "An operation of a later release of the engine.", kProgramFault},
};

struct DosText {
  uint16_t code;
  const char* text;
};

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

const std::vector<ErrorEntry>& ErrorGuide() {
  return kGuide;
}

const ErrorEntry* FindError(int number) {
  if (number > kIoErrorBase && number <= kIoErrorLast) number = kIoErrorBase;
  auto it = std::find_if(kGuide.begin(), kGuide.end(),
                         [number](const ErrorEntry& e) { return e.number == number; });
  return it == kGuide.end() ? nullptr : &*it;
}

std::string DosErrorText(int code) {
  for (const DosText& d : kDosTexts)
    if (d.code == code) return d.text;
  return "DOS error";
}

std::string DosFailureLine(const std::string& file, int code) {
  if (file.empty() || code == 0) return "";
  size_t slash = file.find_last_of('/');
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  return name + ": " + DosErrorText(code) + " (DOS error " + std::to_string(code) + ")";
}

}  // namespace importer
