// The text POSTLOAD writes, as a stream (each line end "\n"; cursor moves
// give nothing), derived from what the program is to show.
#pragma once

#include <cstdint>
#include <string>

namespace postload_test {

// The two banner lines and the empty line after them.
std::string Banner();

// The echo of one message block, ending with "END-MESSAGE" and a line end.
struct Echo {
  std::string heading = "BEGIN-MESSAGE";
  int32_t number = 0;
  std::string to = "", from = "", subject = "";  // as stored, without the blanks up to 25
  uint16_t date[6] = {0, 0, 0, 0, 0, 0};
};
std::string EchoText(const Echo& echo);

// One progress text of the rebuild, without a line end.
std::string Progress(int key, int32_t read, int32_t written);
// The progress of a rebuild of `records` records without duplicates: the
// copy's texts, then the key phases' texts, one after the other; the line
// end between them comes from the first key built in the run (`first`).
std::string RebuildProgress(int32_t records, bool first = true);

// What a run writes after its echoes when it loads and rebuilds
// `records` records: the reader's two empty lines, the progress, and the
// final line end.
std::string LoadEnd(int32_t records);

}  // namespace postload_test
