/*
 * Moves the one in-memory record, Request, to and from the request file as raw bytes. A request
 * run clears the record, reads it, checks version and services, and writes it back; INIT writes
 * the starting record without a read. File failures come back as false, and the caller decides
 * what follows.
 */
#include "tools/halb_api/request_file.h"

#include <cstring>

#include "platform/dos_file.h"

namespace halb_api {

RequestRec Request = BuiltInRequestRec();

namespace {

constexpr char kRequestFileBaseName[] = "HALB_API.DAT";
// Read access in the platform's default sharing mode.
constexpr uint8_t kReadAccess = uint8_t{platform::kReadOnly} | uint8_t{platform::kShareCompat};

bool ReadRequestRec(const std::string& fileName) {
  platform::DosHandle handle = platform::kNoHandle;
  if (platform::DosOpen(fileName, kReadAccess, handle) != platform::kDosOk) return false;
  uint32_t done = 0;
  // The byte count alone decides success: a file of 100 bytes gives false, though Request may
  // already hold part of it.
  platform::DosRead(handle, &Request, kRequestRecSize, done);
  platform::DosClose(handle);
  return done == kRequestRecSize;
}

bool WriteRequestRec(const std::string& fileName) {
  platform::DosHandle handle = platform::kNoHandle;
  if (platform::DosCreate(fileName, handle) != platform::kDosOk) return false;
  // The built-in record has Version 0, so without this line a file made by INIT would fail
  // RequestVersionOk on the next run.
  Request.Version = kRequestFileVersion;
  uint32_t done = 0;
  platform::DosWrite(handle, &Request, kRequestRecSize, done);
  platform::DosClose(handle);
  return done == kRequestRecSize;
}

}  // namespace

std::string RequestFileName(const std::string& programPath) {
  const size_t lastSeparator = programPath.find_last_of("/\\");
  const std::string folder =
      lastSeparator == std::string::npos ? "" : programPath.substr(0, lastSeparator + 1);
  return folder + kRequestFileBaseName;
}

void ClearRequestRec() {
  std::memset(&Request, 0, sizeof Request);
}

bool AccessRequestFile(char mode, const std::string& fileName) {
  switch (mode) {
    case kReadMode:
      return ReadRequestRec(fileName);
    case kWriteMode:
      return WriteRequestRec(fileName);
    default:
      return false;
  }
}

bool RequestVersionOk() {
  return Request.Version == kRequestFileVersion;
}

bool ServiceAccepted(uint8_t service) {
  // Both bounds protect the index below: 0 would land before the array and 26 behind its last
  // element.
  if (service == 0 || service > kServiceCount) return false;
  return Request.ServiceFlags[service - 1] == kServiceAcceptedFlag;
}

}  // namespace halb_api
