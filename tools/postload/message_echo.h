// The echo of a stored message on the screen.
#pragma once

#include <string>

#include "common/message_rec.h"

// Writes the message's heading, its number, names, subject and date, and
// END-MESSAGE as 12 lines from column 1 of row 6, so that each echo
// overwrites the one before it. Uses the console's current colour.
void EchoMessage(const MessageRec& rec, const std::string& heading);
