#include "tools/postload/store_message.h"

#include "isam/isam.h"
#include "platform/console.h"
#include "text/text_ops.h"
#include "tools/postload/message_base.h"
#include "tools/postload/message_echo.h"

namespace {

constexpr uint16_t kNumberKey = 1;
constexpr size_t kMaxKeyText = 30;
// The report of a message that was not stored takes the row below the echo
// (which ends on row 17) and stays there until the next such report.
constexpr size_t kReportWidth = 79;

// The stored record with the same number key, or 0 when there is none: any
// failure of the search counts as not found.
int32_t FindByNumber(const MessageRec& rec) {
  BTResetKeyPath(Messages, kNumberKey);
  int32_t found = 0;
  BTLocateKey(Messages, kNumberKey, found, MessageKey(rec, kNumberKey).substr(0, kMaxKeyText));
  return IsamSucceeded ? found : 0;
}

// A line of its own below the echo, so that redirected output shows it as
// one line too; the cursor goes back to where the echo left it, so that the
// rest of the run keeps its rows.
void ReportNotStored(int32_t blockNumber, const char* failedOperation, int16_t error) {
  const std::string text = "Message " + NumToText(blockNumber, 0) +
                           " not stored: " + failedOperation +
                           " failed, IsamErrorNum = " + NumToText(error, 0);
  const int column = platform::WhereX();
  const int row = platform::WhereY();
  platform::WriteLn(PadRight(text, kReportWidth));
  platform::GotoXY(column, row);
}

}  // namespace

void StoreMessage(MessageRec& rec, const std::string& heading, int32_t blockNumber) {
  EchoMessage(rec, heading);
  StampMessageRec(rec);
  int32_t recordNumber = FindByNumber(rec);
  const char* operation = "BTRewriteRecord";
  if (recordNumber != 0) {
    BTRewriteRecord(Messages, recordNumber, &rec, false);
  } else {
    operation = "BTInsertRecord";
    BTInsertRecord(Messages, recordNumber, &rec);
  }
  bool stored = IsamSucceeded;
  int16_t error = IsamErrorNum;
  // Also after a failed store: the flush puts what did change on disk.
  BTSyncFileBlock(Messages);
  if (stored && !IsamSucceeded) {
    stored = false;
    operation = "BTSyncFileBlock";
    error = IsamErrorNum;
  }
  if (!stored) ReportNotStored(blockNumber, operation, error);
}
