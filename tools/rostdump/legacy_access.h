// The record-file access unit: its state, its start and the fatal-error
// report that ends the program (its codes and texts are in access_errors.h). The data-file
// operations of legacy_data_file.h report their failures through it.
#pragma once

#include <cstdint>

#include "tools/rostdump/access_errors.h"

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

// Reports AccessErrorNum: tone, error box, one key, screen clean-up, the
// exit hook, exit code 0. A fatal error while the hook runs ends the
// program at once.
[[noreturn]] void AccessFatalError();
