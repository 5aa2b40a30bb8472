// Whether a standard stream goes to a terminal, for programs that show
// progress only to a person watching.
#pragma once

namespace platform {

bool StandardErrorIsTerminal();

}  // namespace platform
