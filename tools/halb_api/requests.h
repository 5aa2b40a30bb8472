// The request line and the checking of the requests in it.
//
// The request line is every parameter in upper case followed by one blank,
// cut to 127 characters. A request is a stretch of it between commas; its
// first word is the service number, and the rest reaches the host only as
// text inside the line.
#pragma once

#include <cstdint>
#include <string>

namespace halb_api {

// When `line` holds a comma: returns the text before the first one and
// leaves the text after it in `line`. Otherwise returns "" and leaves `line`.
std::string SplitAtComma(std::string& line);

// Trims `request`, removes its first word and the blank after it, and
// returns that word's number when it is one of 0 to 255, else 0.
uint8_t ServiceNumberOf(std::string& request);

// Ends the program with exit code 6 unless the service of `request` is
// accepted by the in-memory record.
void CheckRequest(const std::string& request);

// The request line of the program's parameters.
std::string JoinParameters();

// Stores the request line of the parameters in the in-memory record, then
// checks every request in it, in order. The line is stored before any check;
// a refused request ends the program before the record is written back.
void StoreRequests();

}  // namespace halb_api
