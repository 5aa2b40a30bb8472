// The layout of the lines with which an importer echoes a block it read.
#pragma once

#include <cstddef>
#include <string>

namespace importer_test {

// `text` with blanks after it up to `width`; a longer text stays whole.
std::string Padded(std::string text, size_t width);

// One echoed tag: three blanks, the tag padded to 22, the value in
// brackets, a line end.
std::string EchoLine(const char* tag, const std::string& value);

}  // namespace importer_test
