/*
 * Holds the sample installation as two strings whose entries depend on each other: a caller is
 * converted through the USER line that bears its name. Changing a name, a date or the order here
 * changes the list that the sample's test expects.
 */
#include "tests/tools/rostdump/legacy_sample.h"

#include "tests/tools/rostdump/legacy_fixture.h"

namespace legacy_fixture {

std::string SampleConfig() {
  // The USER lines vary on purpose: mixed and lower-case names, Y and N in both cases, an empty
  // last field, and a fourth field that is no number.
  return "REM CORVENTA configuration of a small two-line board\r\n"
         "SYSOPNAME=Petra Lindqvist\r\n"
         "NODES=2\r\n"
         "TIMELIMIT=45\r\n"
         "USER=Petra Lindqvist;harbour;Y;100;555-0100\r\n"
         "USER=John Smith;tulip7;n;20;555-0142\r\n"
         "USER=mary ann jones;Kestrel;y;30;\r\n"
         "USER=Olav van der Berg;north;N;10;555-0199\r\n"
         "USER=Cher;believe;Y;abc;555-0111\r\n";
}

// Records 1, 2, 4 and 5 are converted; the others show why a caller is
// left out.
std::string SampleCallerFile() {
  // Position gives the record number, so new callers belong at the end.
  return File({
      {.name = "PETRA LINDQVIST", .info = "SYSOP", .date = "03-15-1991 09:12:44"},
      {.name = "JOHN SMITH", .info = "TULSA, OK", .date = "06-01-1991 14:05:33"},
      {.name = "OLD CALLER", .info = "GONE", .date = "01-01-1990 00:00:00", .status = -1},
      {.name = "MARY ANN JONES", .info = "BERGEN", .date = "11-30-1990 20:45:00"},
      {.name = "OLAV  VAN DER BERG", .info = "UTRECHT", .date = "01-02-1991 07:08:09"},
      {.name = "CHER", .info = "LOS ANGELES", .date = "05-05-1991 10:00:00"},
      {.name = "GUEST USER", .info = "ANYWHERE", .date = "02-02-1991 02:02:02"},
      {.name = "John Smith", .info = "TYPED IN", .date = "06-01-1991 14:05:33"},
      {.name = "JOHN SMITH", .info = "OLD DATE", .date = "06-01-91 14:05:33"},
  });
}

}  // namespace legacy_fixture
