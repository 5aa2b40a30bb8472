// The engine's globals and its unit start. This object file is linked into
// every program that links the engine: during static initialisation it sets
// the expanded-memory heap up and then starts the engine, in that order, so
// that both exit steps join the exit-handler chain before main runs.
#include "isam/engine/engine_start.h"

#include "isam/dos/status.h"
#include "isam/fileblock/fileblock.h"
#include "isam/memory/ems_heap_internal.h"
#include "platform/process.h"

bool IsamSucceeded = true;
int16_t IsamErrorNum = 0;
int16_t IsamDosCode = 0;
uint16_t IsamDosCall = 0;
uint16_t IsamStationNumber = 0;
IsamProgress IsamProgressProc = nullptr;

namespace isam {

bool IsamInitialised = false;
uint8_t IsamNetType = 0;
bool IsamSingleUser = true;
uint16_t IsamMaxStations = 0;
bool IsamRelocate = true;
OpenListNode* IsamOpenList = nullptr;

namespace {

bool gStarted = false;

void EngineExit() {
  if (IsamInitialised) CloseAll();
  RestoreCriticalHandler();
}

// DOS before 3.3 has no commit function; this platform always has one.
void CheckDosVersion() {}

}  // namespace

void IsamUnitStart() {
  if (gStarted) return;
  gStarted = true;
  InstallCriticalHandler();
  ResetStatus();
  IsamOpenList = nullptr;
  IsamProgressProc = nullptr;
  IsamStationNumber = 0;
  IsamInitialised = false;
  CheckDosVersion();
  platform::InstallExitHandler(EngineExit);
}

namespace {

struct UnitStart {
  UnitStart() {
    EMSHeapSetUp();
    IsamUnitStart();
  }
};
const UnitStart gUnitStart;

}  // namespace
}  // namespace isam
