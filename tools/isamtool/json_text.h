// Text as the JSON export writes it, byte for byte as nlohmann-json's
// compact dump wrote it before: between quotes, the PC character set as
// UTF-8, `"` and `\` escaped, the control characters as \b \t \n \f \r or
// else \u00xx in lower case, and every other character as it is.
#pragma once

#include <string>

namespace isamtool {

// Appends `text`, stored in the PC character set, as a JSON string.
void AppendJsonString(std::string& out, const std::string& text);

}  // namespace isamtool
