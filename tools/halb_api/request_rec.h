// The one record of HALB_API.DAT, through which service requests reach the
// running host.
//
// Invariants:
//  (1) The record is exactly 155 bytes and nothing follows it in the file.
//  (2) Every file HALB_API writes carries Version 12.
//  (3) Reserved and ServiceFlags are carried over unchanged by a request
//      run; only RequestLine changes.
//  (4) RequestLine is a length-prefixed string; the characters past its
//      length carry no meaning and are left as they were.
#pragma once

#include <cstddef>
#include <cstdint>

namespace halb_api {

constexpr uint8_t kRequestFileVersion = 12;
constexpr uint8_t kServiceCount = 25;        // services 1 to 25 have a flag
constexpr uint8_t kServiceAcceptedFlag = 1;  // any other value refuses
constexpr size_t kRequestLineMax = 127;
constexpr size_t kRequestRecSize = 155;

struct RequestRec {
  uint8_t Version;
  uint8_t Reserved;
  uint8_t ServiceFlags[kServiceCount];  // index 0 is service 1
  uint8_t RequestLineLength;
  char RequestLine[kRequestLineMax];
};

static_assert(sizeof(RequestRec) == kRequestRecSize);
static_assert(offsetof(RequestRec, Version) == 0);
static_assert(offsetof(RequestRec, Reserved) == 1);
static_assert(offsetof(RequestRec, ServiceFlags) == 2);
static_assert(offsetof(RequestRec, RequestLineLength) == 27);
static_assert(offsetof(RequestRec, RequestLine) == 28);

// The record INIT writes, and the program's record before any read: every
// service accepted except 10 and 22 to 25, no request line.
constexpr RequestRec BuiltInRequestRec() {
  RequestRec rec{};
  for (uint8_t service = 1; service <= kServiceCount; ++service) {
    const bool refused = service == 10 || service >= 22;
    rec.ServiceFlags[service - 1] = refused ? 0 : kServiceAcceptedFlag;
  }
  return rec;
}

}  // namespace halb_api
