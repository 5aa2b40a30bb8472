#include "tools/rostload/store_caller.h"

#include <string>

#include "isam/isam.h"
#include "platform/console.h"
#include "text/text_ops.h"
#include "tools/rostload/caller_base.h"
#include "tools/rostload/caller_echo.h"

namespace {

constexpr uint16_t kNameKey = 1;
constexpr size_t kMaxKeyText = 30;
// The report of a caller that was not stored takes the row below the echo
// (which ends on row 17) and stays there until the next such report.
constexpr size_t kReportWidth = 79;

// The stored record with the same name key, or 0 when there is none.
int32_t FindByName(const CallerRec& rec) {
  BTResetKeyPath(Callers, kNameKey);
  int32_t found = 0;
  BTLocateKey(Callers, kNameKey, found, CallerKey(rec, kNameKey).substr(0, kMaxKeyText));
  return IsamSucceeded ? found : 0;
}

// Written as a line of its own below the echo, so that a redirected log
// shows it as one line too; the cursor goes back to the end of the echo.
void ReportNotStored(int32_t blockNumber, const char* failedOperation, int16_t error) {
  const std::string text = "Caller " + NumToText(blockNumber, 0) +
                           " not stored: " + failedOperation +
                           " failed, IsamErrorNum = " + NumToText(error, 0);
  const int column = platform::WhereX();
  const int row = platform::WhereY();
  platform::WriteLn();
  platform::WriteLn(PadRight(text, kReportWidth));
  platform::GotoXY(column, row);
}

}  // namespace

void StoreCaller(CallerRec& rec, int32_t blockNumber) {
  EchoCaller(rec, blockNumber);
  StampStored(rec);
  int32_t recordNumber = FindByName(rec);
  const char* operation = "BTRewriteRecord";
  if (recordNumber != 0) {
    BTRewriteRecord(Callers, recordNumber, &rec, false);
  } else {
    operation = "BTInsertRecord";
    BTInsertRecord(Callers, recordNumber, &rec);
  }
  bool stored = IsamSucceeded;
  int16_t error = IsamErrorNum;
  // Also after a failed store: the flush puts what did change on disk.
  BTSyncFileBlock(Callers);
  if (stored && !IsamSucceeded) {
    stored = false;
    operation = "BTSyncFileBlock";
    error = IsamErrorNum;
  }
  if (!stored) ReportNotStored(blockNumber, operation, error);
}
