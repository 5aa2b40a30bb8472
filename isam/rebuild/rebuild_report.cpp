#include "isam/rebuild/rebuild_report.h"

#include "isam/dos/error_numbers.h"
#include "isam/dos/status.h"

namespace isam {

namespace {
constexpr uint16_t kIoWriteError = 101;  // the run time's "disk write error"
}

void Report::Close() {
  FileCloseQuietly(file_);
}

bool Report::Add(const std::string& key, int16_t keyNumber, const void* record, uint32_t length) {
  if (!file_.IsOpen()) {
    uint16_t code = platform::DosCreate(file_.name, file_.handle);
    if (code != platform::kDosOk) {
      file_.handle = platform::kNoHandle;
      return Fail(static_cast<int16_t>(kErrIoBase + code));
    }
  }
  std::string entry = "Key " + key + "\r\nwith Number " + std::to_string(keyNumber) +
                      " duplicate!\r\nDump follows\r\n";
  entry.append(static_cast<const char*>(record), length);
  uint32_t done = 0;
  uint16_t code =
      platform::DosWrite(file_.handle, entry.data(), static_cast<uint32_t>(entry.size()), done);
  // A DOS error is the run time's I/O error; a short write is a full disk.
  if (code == platform::kDosOk && done != entry.size()) code = kIoWriteError;
  if (code != platform::kDosOk) return Fail(static_cast<int16_t>(kErrIoBase + code));
  return true;
}

}  // namespace isam
