// Storing one message of the list in the message fileblock.
#pragma once

#include <cstdint>
#include <string>

#include "common/message_rec.h"

// The list reader's store operation: echoes the message, stamps it, replaces
// the stored message with the same number or adds it as a new record
// without keys, and puts it on disk before the next block is read. A
// message that cannot be stored is reported below the echo and the import
// goes on.
void StoreMessage(MessageRec& rec, const std::string& heading, int32_t blockNumber);
