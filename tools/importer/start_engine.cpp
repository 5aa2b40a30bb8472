#include "tools/importer/engine_failure.h"
#include "tools/importer/import_steps.h"

namespace importer {
namespace {

// Bit 30: the minimal pool, and no further bytes of normal memory kept free.
constexpr int32_t kMinimalPool = 0x40000000;
constexpr uint16_t kEmsBufferLimit = 8;

bool onNetwork = false;

}  // namespace

void StartEngine(uint8_t netType) {
  onNetwork = netType != 0;
  BTInitIsam(netType, kMinimalPool, kEmsBufferLimit);
  if (IsamSucceeded) return;
  EndAfterFailure("BTInitIsam failed. Not enough memory available", false, kExitFailed);
}

bool OnNetwork() {
  return onNetwork;
}

}  // namespace importer
