/*
 * Shows a message, stamps it and stores it under its number key, in that order, so the echo shows
 * the record as it was before stamping.
 */
#include "tools/postload/store_message.h"

#include "text/text_ops.h"
#include "tools/importer/import_steps.h"
#include "tools/postload/message_base.h"
#include "tools/postload/message_echo.h"

namespace {
constexpr int16_t kNumberKey = 1;
}  // namespace

void StoreMessage(MessageRec& rec, const std::string& heading, int32_t blockNumber) {
  EchoMessage(rec, heading);
  StampMessageRec(rec);
  importer::StoreRecord(Messages, MessageKey(rec, kNumberKey), &rec,
                        "Message " + NumToText(blockNumber, 0));
}
