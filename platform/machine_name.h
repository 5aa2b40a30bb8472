// The machine name that DOS networks report (function 5E00h).
#pragma once

#include <string>

namespace platform {

// HALB_MACHINE_NAME when that variable is set, else the host name; at
// most 15 characters, upper case.
std::string MachineName();

}  // namespace platform
