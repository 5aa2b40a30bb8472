// The request file HALB_API.DAT and the program's one in-memory record.
#pragma once

#include <cstdint>
#include <string>

#include "tools/halb_api/request_rec.h"

namespace halb_api {

// The record every operation below works on; it starts as the built-in one.
extern RequestRec Request;

constexpr char kReadMode = 'R';
constexpr char kWriteMode = 'W';

// HALB_API.DAT in the folder of `programPath`, whatever the current folder
// is; in the current folder when the path names no folder. The name is not
// cut: a cut path would name some other file.
std::string RequestFileName(const std::string& programPath);

// Sets all 155 bytes of the in-memory record to 0.
void ClearRequestRec();

// kReadMode fills the in-memory record from the existing file (the first 155
// bytes of a longer one); kWriteMode creates or empties the file and writes
// the record with Version set to 12. True only when exactly one whole record
// was transferred; any other mode does nothing and yields false. No file
// error ends the program, and an error at closing changes nothing.
bool AccessRequestFile(char mode, const std::string& fileName);

// True when the in-memory Version is 12.
bool RequestVersionOk();

// True when `service` is 1 to 25 and its flag holds 1.
bool ServiceAccepted(uint8_t service);

}  // namespace halb_api
