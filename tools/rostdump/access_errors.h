// The record-file access unit's error codes and their texts, apart from
// the unit's state so that the error box can show them without it.
#pragma once

#include <cstdint>
#include <string>

// The unit's own codes; below 1000 are DOS and run-time I/O codes.
constexpr uint16_t kAccessDiskReadError = 100;
constexpr uint16_t kAccessDiskWriteError = 101;
constexpr uint16_t kAccessRecordTooLong = 1000;
constexpr uint16_t kAccessRecordTooShort = 1001;
constexpr uint16_t kAccessWrongRecordSize = 1003;
constexpr uint16_t kAccessNoMemory = 1005;

// The text shown for `code`; empty for a code the table does not know.
std::string AccessErrorText(uint16_t code);

// The unit's code for a DOS code of the platform. Codes the unit shares
// with DOS pass unchanged; sharing and lock violations read as access
// denied; any other failure becomes `fallback`, the code of the operation
// that failed (disk read or write error).
uint16_t AccessCodeFromDos(uint16_t dosCode, uint16_t fallback);
