// Whether the text list carries a record as it is: the list writer's
// forms of its values, read back as the importers' readers read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/isamtool/record_kind.h"

namespace isamtool {

// The tags of `record` whose values would load from the list as something
// else (lower case, a "]", blanks around a caller's text, a line end).
std::vector<std::string> TagsTheListChanges(RecordKind kind, const std::vector<uint8_t>& record);

}  // namespace isamtool
