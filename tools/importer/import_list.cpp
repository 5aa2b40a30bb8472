// The text list of an import run: its open, the store of each of its blocks,
// the check after reading it, and the end of a run that read it.
#include "isam/isam.h"
#include "platform/console.h"
#include "platform/process.h"
#include "text/text_ops.h"
#include "tools/importer/import_steps.h"

namespace importer {
namespace {

bool listReadFailed = false;

constexpr uint16_t kLookupKey = 1;
constexpr size_t kMaxKeyText = 30;
// The report of a record that was not stored takes the row below the echo
// (which ends on row 17) and stays there until the next such report.
constexpr size_t kReportWidth = 79;

int32_t FindStored(FileBlock fb, const std::string& key) {
  BTResetKeyPath(fb, kLookupKey);
  int32_t found = 0;
  BTLocateKey(fb, kLookupKey, found, key.substr(0, kMaxKeyText));
  return IsamSucceeded ? found : 0;
}

// A line of its own below the echo, so that redirected output shows it as
// one line too; the echo may leave the cursor at the end of its last line.
// The cursor goes back to where the echo left it, so that the rest of the
// run keeps its rows.
void ReportNotStored(const std::string& what, const char* failedOperation, int16_t error) {
  const std::string text =
      what + " not stored: " + failedOperation + " failed, IsamErrorNum = " + NumToText(error, 0);
  const int column = platform::WhereX();
  const int row = platform::WhereY();
  if (column != 1) platform::WriteLn();
  platform::WriteLn(PadRight(text, kReportWidth));
  platform::GotoXY(column, row);
}

}  // namespace

void OpenImportList(platform::TextFile& list, const char* name) {
  if (list.OpenRead(name) == 0) return;
  platform::WriteLn();
  platform::WriteLn(std::string(name) + " not Found! - aborting.");
  platform::Halt(kExitFailed);
}

void StoreRecord(FileBlock fb, const std::string& key, const void* record,
                 const std::string& what) {
  int32_t recordNumber = FindStored(fb, key);
  const char* operation = "BTRewriteRecord";
  if (recordNumber != 0) {
    BTRewriteRecord(fb, recordNumber, record, false);
  } else {
    operation = "BTInsertRecord";
    BTInsertRecord(fb, recordNumber, record);
  }
  bool stored = IsamSucceeded;
  int16_t error = IsamErrorNum;
  // Also after a failed store: the flush puts what did change on disk.
  BTSyncFileBlock(fb);
  if (stored && !IsamSucceeded) {
    stored = false;
    operation = "BTSyncFileBlock";
    error = IsamErrorNum;
  }
  if (!stored) ReportNotStored(what, operation, error);
}

void CheckListRead(platform::TextFile& list, const char* name) {
  const uint16_t error = list.TakeError();
  if (error == 0) return;
  listReadFailed = true;
  platform::WriteLn();
  platform::WriteLn(std::string("Error reading ") + name + ": DOS error " + NumToText(error, 0));
}

void EndImportRun() {
  BTReleaseIsam();
  platform::WriteLn();
  platform::Halt(listReadFailed ? kExitFailed : kExitDone);
}

}  // namespace importer
