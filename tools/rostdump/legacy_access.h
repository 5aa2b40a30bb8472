// The record-file access unit: its state, its start, its error codes and
// texts, and the fatal-error report that ends the program. The data-file
// operations of legacy_data_file.h report their failures through it.
#pragma once

#include <cstdint>
#include <string>

// The record lengths the unit accepts.
constexpr uint16_t MaxDataRecSize = 2204;
constexpr uint16_t MinDataRecSize = 14;

extern bool AccessOk;
extern uint16_t AccessErrorNum;
using AccessHook = void (*)();
extern AccessHook AccessExitHook;  // nullptr: nothing to call
// Set while AccessExitHook runs after a fatal error.
extern bool AccessInError;

// The unit start: resets the unit state and checks that the unit's buffers
// fit into free memory (fatal error 1005 when they do not).
void LegacyAccessStart();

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

// Reports AccessErrorNum: tone, error box, one key, screen clean-up, the
// exit hook, exit code 0. A fatal error while the hook runs ends the
// program at once.
[[noreturn]] void AccessFatalError();

// Parts of the report, for checks of the screen.
void DrawAccessErrorBox(uint16_t code);
void ClearAfterAccessError();
