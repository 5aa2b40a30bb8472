// The tag line shared by the caller and message lists and the screen echoes
// of their records.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Three blanks, the tag filled with blanks to 22 columns, and the value
// between brackets, as it is given.
std::string TagLine(const std::string& tag, const std::string& value);

// The tag line on the console at the cursor, and a line end: the line of
// the programs' screen echoes.
void EchoTagLine(const std::string& tag, const std::string& value);

// A number as an echo shows it: left-aligned in 10 columns.
std::string EchoNumber(int64_t number);

// The values of the six date tags, DATEYEAR to DATESEC in the order of the
// lists.
using DateTexts = std::array<std::string, 6>;

// The six date lines of an echo, each value as it is given.
void EchoDateLines(const DateTexts& values);

// The six date lines of a record's echo: its DateYear to DateSec fields.
template <typename Rec>
void EchoDateLines(const Rec& rec) {
  EchoDateLines(DateTexts{EchoNumber(rec.DateYear), EchoNumber(rec.DateMonth),
                          EchoNumber(rec.DateDay), EchoNumber(rec.DateHour),
                          EchoNumber(rec.DateMin), EchoNumber(rec.DateSec)});
}
