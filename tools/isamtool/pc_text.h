// Text of the PC character set from UTF-8: the reverse of PcToUtf8, for
// values that come back from an export.
#pragma once

#include <string>

namespace isamtool {

// False with `bad` set to the first character (or byte) that is not valid
// UTF-8 or has no place in the PC character set.
bool Utf8ToPc(const std::string& utf8, std::string& pc, std::string& bad);

}  // namespace isamtool
