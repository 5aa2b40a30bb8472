// The engine's network type for an import.
//
// The built-in setting is 0, a single station. The environment can override
// it, so that an import can share the database with the host or another
// station:
//   HALB_NETTYPE  the network type given to BTInitIsam (0 to 255);
//   HALB_STATION  the station number (IsamStationNumber) for network type 2.
// A HALB_NETTYPE that is not a number from 0 to 255 gives a type that no
// driver knows, so that the engine start fails instead of running a shared
// database as a single station. A HALB_STATION that is not a number from 0 to
// 65535 gives station 0, which the engine refuses for type 2.
#pragma once

#include <cstdint>

namespace importer {

constexpr uint8_t kBuiltInNetType = 0;

// The network type to start the engine with. Sets IsamStationNumber when
// HALB_STATION is given; call it before BTInitIsam.
uint8_t NetworkTypeSetting();

}  // namespace importer
