#include "common/tag_line.h"

#include "platform/console.h"
#include "text/text_ops.h"

namespace {
const char kTagIndent[] = "   ";
constexpr size_t kTagColumnWidth = 22;
constexpr size_t kEchoNumberWidth = 10;
}  // namespace

std::string TagLine(const std::string& tag, const std::string& value) {
  return kTagIndent + PadRight(tag, kTagColumnWidth) + "[" + value + "]";
}

void EchoTagLine(const std::string& tag, const std::string& value) {
  platform::WriteLn(TagLine(tag, value));
}

void EchoNumberLine(const std::string& tag, int64_t number) {
  EchoTagLine(tag, NumToText(number, kEchoNumberWidth));
}
