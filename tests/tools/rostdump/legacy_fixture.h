// Building CORVUSRS.DAT files byte by byte, from the file's layout: a
// header record (bookkeeping at bytes 0 to 11, the record length at 12 and
// 13) and 67-byte caller records (status, then the name, info and date
// strings with their length bytes at offsets 4, 30 and 46).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace legacy_fixture {

constexpr uint16_t kRecordLength = 67;

struct Caller {
  std::string name;
  std::string info = "CALLER INFO";
  std::string date;
  int32_t status = 0;
  // A length byte to store in place of the name's own length (-1: none).
  int nameLength = -1;
};

// A header record of `size` bytes stating `recordLength`; the bookkeeping
// bytes are 1 to 12 and the rest is 0xEE, so that a rewrite shows.
std::string Header(uint16_t recordLength, size_t size = kRecordLength);
// One 67-byte record; unused field bytes hold '#'.
std::string Record(const Caller& caller);
// The header followed by the records.
std::string File(const std::vector<Caller>& callers);

}  // namespace legacy_fixture
