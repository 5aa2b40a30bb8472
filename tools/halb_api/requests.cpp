#include "tools/halb_api/requests.h"

#include <cstring>

#include "platform/process.h"
#include "text/text_ops.h"
#include "tools/halb_api/failure.h"
#include "tools/halb_api/request_file.h"

namespace halb_api {

namespace {

std::string CutToRequestLine(const std::string& text) {
  return text.substr(0, kRequestLineMax);
}

// Only the length and the new characters change: what lies past the new
// length is left as the file had it.
void PutRequestLine(const std::string& line) {
  Request.RequestLineLength = static_cast<uint8_t>(line.size());
  std::memcpy(Request.RequestLine, line.data(), line.size());
}

// The value of `word` when it is a number of 0 to 255, else 0.
uint8_t NumberOrZero(const std::string& word) {
  constexpr int32_t kByteMax = 255;
  int32_t value = 0;
  if (!ConvertNumber(word, value) || value < 0 || value > kByteMax) return 0;
  return static_cast<uint8_t>(value);
}

}  // namespace

std::string SplitAtComma(std::string& line) {
  const size_t comma = line.find(',');
  if (comma == std::string::npos) return "";
  std::string piece = line.substr(0, comma);
  line = CutToRequestLine(line.substr(comma + 1));
  return piece;
}

uint8_t ServiceNumberOf(std::string& request) {
  request = TrimBlanks(request);
  const size_t blank = request.find(' ');
  const std::string word = request.substr(0, blank);
  request = blank == std::string::npos ? "" : request.substr(blank + 1);
  return NumberOrZero(word);
}

void CheckRequest(const std::string& request) {
  std::string copy = CutToRequestLine(request);
  const uint8_t service = ServiceNumberOf(copy);
  if (service == 0 || !ServiceAccepted(service)) FailUnsupportedService(service);
}

std::string JoinParameters() {
  std::string line;
  for (int index = 1; index <= platform::ArgumentCount(); ++index) {
    line = CutToRequestLine(line + UpperCaseText(platform::Argument(index)) + " ");
  }
  return line;
}

// The loop stops at the first empty piece, which only a comma directly after
// another comma (or first in the line) gives; all that follows it is then
// checked as one request.
void StoreRequests() {
  std::string line = JoinParameters();
  PutRequestLine(line);
  for (std::string piece = SplitAtComma(line); !piece.empty(); piece = SplitAtComma(line)) {
    CheckRequest(piece);
  }
  CheckRequest(line);
}

}  // namespace halb_api
