// CSV as the export writes it and spreadsheets save it (RFC 4180): fields
// split by commas, a quoted field may hold commas, quotes doubled and line
// ends; rows end with CR LF or LF. A UTF-8 byte order mark is passed over.
#pragma once

#include <string>
#include <vector>

namespace isamtool {

struct CsvRow {
  int64_t number;  // from 1, counted in rows, the header included
  std::vector<std::string> fields;
};

// The rows of `text`; false with `error` set when a quoted field does not
// end. An empty last line is no row.
bool ParseCsv(const std::string& text, std::vector<CsvRow>& rows, std::string& error);

}  // namespace isamtool
