#include "tools/importer/network_setting.h"

#include <cstdlib>

#include "isam/isam.h"
#include "text/text_ops.h"

namespace importer {
namespace {

constexpr uint8_t kUnknownNetType = 255;  // no driver has this number
constexpr int32_t kUnreadable = -1;
constexpr int32_t kMaxNetType = 255;
constexpr int32_t kMaxStation = 65535;

// The variable's value as a number from 0 to `max`, else kUnreadable; a
// variable that is not set gives `unset`.
int32_t NumberFromEnvironment(const char* name, int32_t max, int32_t unset) {
  const char* text = std::getenv(name);
  if (text == nullptr) return unset;
  int32_t value = 0;
  if (!ConvertNumber(text, value) || value < 0 || value > max) return kUnreadable;
  return value;
}

}  // namespace

uint8_t NetworkTypeSetting() {
  if (std::getenv("HALB_STATION") != nullptr) {
    int32_t station = NumberFromEnvironment("HALB_STATION", kMaxStation, 0);
    IsamStationNumber = static_cast<uint16_t>(station == kUnreadable ? 0 : station);
  }
  int32_t type = NumberFromEnvironment("HALB_NETTYPE", kMaxNetType, kBuiltInNetType);
  return type == kUnreadable ? kUnknownNetType : static_cast<uint8_t>(type);
}

}  // namespace importer
