// The engine side of an import run, with its banner: the network setting,
// the engine start, the report of a failed engine operation and the
// rebuild's progress display.
#include <charconv>
#include <cstdlib>
#include <iterator>

#include "isam/files/isam_files.h"
#include "isam/isam.h"
#include "platform/console.h"
#include "platform/process.h"
#include "text/text_ops.h"
#include "tools/importer/error_guide.h"
#include "tools/importer/import_steps.h"

namespace importer {
namespace {

// A built-in text of the host's configuration defaults.
const char kHostVersion[] = "HALBERON Release 2.01";

}  // namespace

void ShowBanner(const char* programFile) {
  platform::WriteLn(std::string(programFile) + " by Quendel");
  platform::WriteLn(std::string("Compatible with [") + kHostVersion + "]");
  platform::WriteLn();
}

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

namespace {

// Bit 30: the minimal pool, and no further bytes of normal memory kept free.
constexpr int32_t kMinimalPool = IsamMinimalPool;
constexpr uint16_t kEmsBufferLimit = 8;

bool onNetwork = false;

}  // namespace

void StartEngine() {
  const uint8_t netType = NetworkTypeSetting();
  onNetwork = netType != 0;
  BTInitIsam(netType, kMinimalPool, kEmsBufferLimit);
  if (IsamSucceeded) return;
  EndAfterFailure("BTInitIsam failed. Not enough memory available", false, kExitFailed);
}

bool OnNetwork() {
  return onNetwork;
}

void ShowEngineFailure(const std::string& failedLine) {
  platform::WriteLn(failedLine);
  platform::WriteLn("IsamErrorNum = " + NumToText(IsamErrorNum, 0));
  // A region held elsewhere is what makes a database busy, not a fault.
  bool busy = IsamErrorNum == IsamErrLockBusy || IsamErrorNum == IsamErrInUseElsewhere;
  std::string dos = busy ? "" : DosFailureLine(isam_files::DosFailureFile(), IsamDosCode);
  if (!dos.empty()) platform::WriteLn(dos);
}

void EndAfterFailure(const std::string& failedLine, bool release, int exitCode,
                     const std::vector<std::string>& details) {
  platform::WriteLn();
  ShowEngineFailure(failedLine);
  for (const std::string& line : details) platform::WriteLn(line);
  platform::WriteLn();
  if (release) BTReleaseIsam();
  platform::Halt(exitCode);
}

namespace {

constexpr size_t kProgressWidth = 80;
constexpr size_t kCountWidth = 6;

// Appends n, right-aligned in `width` columns unless it needs more.
void AppendRight(std::string& text, int32_t n, size_t width) {
  char digits[16];
  const size_t length =
      static_cast<size_t>(std::to_chars(digits, std::end(digits), n).ptr - digits);
  if (length < width) text.append(width - length, ' ');
  text.append(digits, length);
}

}  // namespace

// Built without temporary strings: the rebuild shows one a record a key.
std::string ProgressText(int16_t keyNumber, int32_t read, int32_t written) {
  std::string text;
  text.reserve(kProgressWidth);
  text += "Working on key --> ";
  AppendRight(text, keyNumber, 0);
  text += "   records read --> ";
  AppendRight(text, read, kCountWidth);
  text += "   written --> ";
  AppendRight(text, written, kCountWidth);
  if (text.size() > kProgressWidth) text.resize(kProgressWidth);
  return text;
}

namespace {

int16_t shownKey = -1;  // the key of the last progress text

}  // namespace

// The rebuild collects its output (see RebuildImportBase): a key's first
// line goes out at once with every line of the key before it, so that a
// log shows each key end and the start of the next as it happens.
void ShowProgressInPlace(int16_t keyNumber, const std::string& text, bool lineEnd) {
  const int column = platform::WhereX();
  const int row = platform::WhereY();
  if (lineEnd)
    platform::WriteLn(text);
  else
    platform::Write(text);
  platform::GotoXY(column, row);
  if (keyNumber != shownKey) platform::SendCollected();
  shownKey = keyNumber;
}

}  // namespace importer
