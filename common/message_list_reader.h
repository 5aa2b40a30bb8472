// Reading the message text list MESSAGES.LST into message records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/message_rec.h"
#include "platform/text_file.h"

// Called once per message block with its record, its heading (the block's
// start line in upper case without its outer blanks, shown in the echo) and
// its number, counted from 1 in the order found (the number on the start line
// is not used). The store may change the record: it stamps it.
using MessageStore =
    std::function<void(MessageRec& record, const std::string& heading, int32_t blockNumber)>;

// Reads `in` to its end and hands every message block to store, in the order
// found. It writes nothing to the screen and leaves `in` open for its caller,
// who also fetches a read error from it.
//
// Nothing in the file stops the reading: lines outside blocks, unknown tags
// and damaged tag lines are passed over, over-long values are cut, and an
// unreadable or out-of-range number reads as 0. A block that runs to the end
// of the file without END-MESSAGE is stored with all of its lines, the last
// one included. A body keeps its first 25 lines; further ones are skipped.
void ReadMessageList(platform::TextFile& in, const MessageStore& store);
