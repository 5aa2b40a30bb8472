/*
 * Clears and stamps message records and builds their two key texts, by which the message database
 * finds them.
 */
#include "common/message_rec.h"

#include <cstring>

#include "common/stored_stamp.h"
#include "text/text_ops.h"

namespace {
// The engine's longest key.
constexpr size_t kMaxKeyLength = 30;
constexpr size_t kMsgNbrKeyWidth = 10;
}  // namespace

// Entry 0 describes key 1. A date key for 1993 with two-digit parts takes 4 + 5 * 2 = 14
// characters, within the 15.
const MessageKeyDesc MessageKeyDescs[MessageKeyCount] = {
    {10, 0},
    {15, 0},
};

void ClearMessageRec(MessageRec& rec) {
  std::memset(&rec, 0, sizeof rec);
}

void StampMessageRec(MessageRec& rec) {
  StampStoredNow(rec);
}

std::string MsgNbrKey(const MessageRec& rec) {
  return NumRight(rec.MsgNbr, kMsgNbrKeyWidth);
}

std::string DateKey(const MessageRec& rec) {
  return TwoDigits(rec.DateYear) + TwoDigits(rec.DateMonth) + TwoDigits(rec.DateDay) +
         TwoDigits(rec.DateHour) + TwoDigits(rec.DateMin) + TwoDigits(rec.DateSec);
}

std::string MessageKey(const MessageRec& rec, int16_t keyNumber) {
  std::string key;
  if (keyNumber == 1)
    key = MsgNbrKey(rec);
  else if (keyNumber == 2)
    key = DateKey(rec);
  return key.substr(0, kMaxKeyLength);
}
