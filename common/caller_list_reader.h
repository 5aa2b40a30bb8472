// Reading the caller text list CALLERS.LST into caller records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/caller_rec.h"
#include "platform/text_file.h"

using CallerStore = std::function<void(CallerRec& record, int32_t blockNumber)>;

// Reads `in` to its end and hands every block's record to store, numbered
// from 1 in the order found. It writes nothing to the screen and leaves `in`
// open for its caller, who also fetches a read error from it.
void ReadCallerList(platform::TextFile& in, const CallerStore& store);

// Cuts text to `width`; then, unless it is all blanks, trims its blanks.
std::string FitValue(const std::string& text, size_t width);
