#include "common/tag_line.h"

#include "common/text_ops.h"
#include "platform/console.h"

namespace {
const char kTagIndent[] = "   ";
constexpr size_t kTagColumnWidth = 22;
}  // namespace

std::string TagLine(const std::string& tag, const std::string& value) {
  return kTagIndent + PadRight(tag, kTagColumnWidth) + "[" + value + "]";
}

void EchoTagLine(const std::string& tag, const std::string& value) {
  platform::WriteLn(TagLine(tag, value));
}
