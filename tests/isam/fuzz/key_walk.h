// The in-order walk of one key that the engine's fuzz targets run over a
// damaged file: at most `limit` steps, so that a cycle of pages cannot
// hang the target.
#pragma once

#include <cstdint>
#include <string>

#include "isam/btree/btree.h"
#include "isam/dos/status.h"
#include "isam/isam.h"

inline void WalkKey(FileBlock fb, uint16_t k, int limit) {
  BTResetKeyPath(fb, k);
  if (!IsamSucceeded) return;
  std::string s;
  int32_t r = 0;
  for (int i = 0; i < limit; ++i) {
    isam::ResetStatus();
    if (!isam::NextKey(fb, k, s, r)) return;
  }
}
