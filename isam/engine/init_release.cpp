// BTInitIsam and BTReleaseIsam: the engine's page pool and network driver.
#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"
#include "isam/engine/engine_start.h"
#include "isam/isam.h"
#include "isam/memory/page_pool.h"
#include "isam/network/network.h"
#include "isam/network/operation.h"

using namespace isam;

// Starts and stops the engine. Init selects the network driver, then builds the page pool, and
// shuts the driver down again if the pool fails; the initialised flag is set last, so a failed
// start can be tried again. Release closes the open fileblocks before it frees the pool and stops
// the driver.
int32_t BTInitIsam(uint8_t netType, int32_t reserveBytes, uint16_t emsBufferLimit) {
  ResetStatus();
  if (IsamInitialised) {
    SetError(kErrInitTwice);
    return 0;
  }
  IsamOpenList = nullptr;
  IsamProgressProc = nullptr;
  if (!SelectNetworkDriver(netType)) return 0;
  IsamSingleUser = netType == 0;
  IsamNetType = netType;
  if (!EMSHeapActive) emsBufferLimit = 0;
  if (emsBufferLimit > 0) SaveCallerMapping();
  bool minimal = (reserveBytes & IsamMinimalPool) != 0;
  reserveBytes &= ~IsamMinimalPool;
  PoolCounts counts;
  bool ok = BuildPool(reserveBytes, minimal, emsBufferLimit, counts);
  LeaveEngineMapping();  // saves the engine's mapping when buffers lie there
  if (!ok) {
    ShutDownNetworkDriver();
    return 0;
  }
  IsamInitialised = true;
  // Counts of 2 in EMS and 40 normal give 2 * 65536 + 40 = 131112.
  return static_cast<int32_t>(uint32_t{counts.ems} << 16 | counts.normal);
}

void BTReleaseIsam() {
  ResetStatus();
  if (!IsamInitialised) return SetError(kErrNotInitialised);
  CloseAll();
  // A failed close leaves the engine initialised, with its pool and driver still in place.
  if (!IsamSucceeded) return;
  EnterEngineMapping();
  IsamInitialised = false;
  FreePool();
  if (!ShutDownNetworkDriver()) SetError(kErrNetShutDown);
  LeaveEngineMapping();
}
