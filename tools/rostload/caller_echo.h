// The screen echo of a caller being stored, on rows 6 to 17 over the
// previous caller's echo. The password is never shown.
#pragma once

#include <cstdint>

#include "common/caller_rec.h"

void EchoCaller(const CallerRec& rec, int32_t blockNumber);
