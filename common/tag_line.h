// The tag line shared by the caller and message lists and the screen echoes
// of their records.
#pragma once

#include <cstdint>
#include <string>

// Three blanks, the tag filled with blanks to 22 columns, and the value
// between brackets, as it is given.
std::string TagLine(const std::string& tag, const std::string& value);

// The tag line on the console at the cursor, and a line end: the line of
// the programs' screen echoes.
void EchoTagLine(const std::string& tag, const std::string& value);

// The tag line of a number in an echo: the number left-aligned in 10
// columns.
void EchoNumberLine(const std::string& tag, int64_t number);

// The six date lines of a record's echo, DATEYEAR to DATESEC in the order
// of the lists, each an EchoNumberLine of the record's field.
template <typename Rec>
void EchoDateLines(const Rec& rec) {
  EchoNumberLine("DATEYEAR", rec.DateYear);
  EchoNumberLine("DATEMONTH", rec.DateMonth);
  EchoNumberLine("DATEDAY", rec.DateDay);
  EchoNumberLine("DATEHOUR", rec.DateHour);
  EchoNumberLine("DATEMIN", rec.DateMin);
  EchoNumberLine("DATESEC", rec.DateSec);
}
