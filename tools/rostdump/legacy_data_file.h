// The data files of the record-file access unit (legacy_access.h): the
// predecessor's files.
//
// A data file is a header record followed by data records, all of one
// record length. Record n starts at byte n x record length. The header
// holds 12 bytes of the file's own bookkeeping, which are carried
// unchanged, and at bytes 12 and 13 the record length the file was created
// with. The unit knows nothing of what the data records hold.
//
// Failures: after OpenFile the caller tests AccessOk. Every other failure
// is fatal and never returns to the caller: the unit shows the error box,
// waits for a key, calls AccessExitHook once and ends the program with
// exit code 0.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_file.h"
#include "tools/rostdump/legacy_access.h"

// The part of the header record that the unit keeps: bookkeeping and length.
constexpr uint16_t kHeaderCopySize = 14;
constexpr uint16_t kHeaderRecLenOffset = 12;

// The handle of an open data file; owned by the caller, cleared by OpenFile.
struct LegacyDataFile {
  platform::DosHandle File = platform::kNoHandle;
  uint16_t RecordLength = 0;
  uint8_t Header[kHeaderCopySize] = {};
  int32_t RecordCount = 0;  // header record included
  // Set once the header was read and matched the record length. Only such
  // a header is written back at close: a file that failed its checks is
  // left exactly as it was found.
  bool HeaderValid = false;
};

// Opens an existing file for reading and writing; never creates one.
void OpenFile(LegacyDataFile& f, const std::string& name, uint16_t recordLength);
void GetRec(LegacyDataFile& f, int32_t recordNumber, void* buffer);
void PutRec(LegacyDataFile& f, int32_t recordNumber, const void* buffer);
// Writes the header back (the 14 kept bytes, then zeros) and closes the
// file. A handle that holds no open file is left alone.
void CloseFile(LegacyDataFile& f);
// Records in the file, header included: data records are 1 to count - 1.
int32_t FileRecCount(const LegacyDataFile& f);
