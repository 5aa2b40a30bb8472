/*
 * Reads and writes the fixed-length records of a legacy file and looks after its header. OpenFile
 * loads the header through GetRec and CloseFile puts it back through PutRec, both by way of the
 * one shared HeaderBuffer. GetRec and PutRec seek before each transfer, so callers need not keep
 * track of the file position.
 */
#include "tools/rostdump/legacy_data_file.h"

#include <cstring>

#include "platform/dos_file.h"
#include "tools/rostdump/legacy_access.h"

namespace {

// The header record is read into and written from here; it holds the
// longest record the unit accepts.
uint8_t HeaderBuffer[MaxDataRecSize];

// The code is stored first because AccessFatalError takes the number it shows from AccessErrorNum.
[[noreturn]] void Fail(uint16_t code) {
  AccessErrorNum = code;
  AccessFatalError();
}

// Positions f at the record; a failure is fatal with the operation's code.
void SeekRecord(LegacyDataFile& f, int32_t recordNumber, uint16_t fallback) {
  // Widened before multiplying: record 40,000,000 of 67 bytes starts at 2,680,000,000, more than a
  // signed 32-bit number holds.
  const int64_t offset = static_cast<int64_t>(recordNumber) * f.RecordLength;
  uint32_t position = 0;
  // A negative record number never reaches DosSeek and fails with this preset code.
  uint16_t dos = platform::kDosSeekError;
  if (offset >= 0) dos = platform::DosSeek(f.File, offset, platform::kFromStart, position);
  if (dos != platform::kDosOk) Fail(AccessCodeFromDos(dos, fallback));
}

// The low byte comes first, so a length of 67 is stored as 43 00 in hexadecimal.
uint16_t HeaderRecordLength(const uint8_t* header) {
  return static_cast<uint16_t>(header[kHeaderRecLenOffset] |
                               (header[kHeaderRecLenOffset + 1] << 8));
}

void ReadHeader(LegacyDataFile& f) {
  GetRec(f, 0, HeaderBuffer);
  std::memcpy(f.Header, HeaderBuffer, kHeaderCopySize);
  uint32_t size = 0;
  const uint16_t dos = platform::DosFileSize(f.File, size);
  if (dos != platform::kDosOk) Fail(AccessCodeFromDos(dos, kAccessDiskReadError));
  // An incomplete record at the end is not counted: 700 bytes of 67-byte records give 10, of which
  // 9 are data.
  f.RecordCount = static_cast<int32_t>(size / f.RecordLength);
}

}  // namespace

void OpenFile(LegacyDataFile& f, const std::string& name, uint16_t recordLength) {
  f = LegacyDataFile{};
  f.RecordLength = recordLength;
  const uint8_t mode = static_cast<uint8_t>(platform::kReadWrite) | platform::kShareCompat;
  const uint16_t dos = platform::DosOpen(name, mode, f.File);
  // The DOS code is its own fallback, so a code without a text still reaches the caller as a
  // failure.
  AccessErrorNum = AccessCodeFromDos(dos, dos);
  AccessOk = AccessErrorNum == 0;
  if (!AccessOk) {
    f.File = platform::kNoHandle;
    return;
  }
  // Both limits must hold before ReadHeader, which reads RecordLength bytes into HeaderBuffer and
  // divides by that length.
  if (recordLength > MaxDataRecSize) Fail(kAccessRecordTooLong);
  if (recordLength < MinDataRecSize) Fail(kAccessRecordTooShort);
  ReadHeader(f);
  if (HeaderRecordLength(f.Header) != recordLength) Fail(kAccessWrongRecordSize);
  f.HeaderValid = true;
}

void GetRec(LegacyDataFile& f, int32_t recordNumber, void* buffer) {
  SeekRecord(f, recordNumber, kAccessDiskReadError);
  uint32_t done = 0;
  const uint16_t dos = platform::DosRead(f.File, buffer, f.RecordLength, done);
  if (dos != platform::kDosOk) Fail(AccessCodeFromDos(dos, kAccessDiskReadError));
  // A read that reaches the end of the file can succeed with fewer bytes; a partial record is
  // treated as a read error.
  if (done != f.RecordLength) Fail(kAccessDiskReadError);
}

void PutRec(LegacyDataFile& f, int32_t recordNumber, const void* buffer) {
  SeekRecord(f, recordNumber, kAccessDiskWriteError);
  uint32_t done = 0;
  const uint16_t dos = platform::DosWrite(f.File, buffer, f.RecordLength, done);
  if (dos != platform::kDosOk) Fail(AccessCodeFromDos(dos, kAccessDiskWriteError));
  if (done != f.RecordLength) Fail(kAccessDiskWriteError);
}

void CloseFile(LegacyDataFile& f) {
  if (f.File == platform::kNoHandle) return;
  if (f.HeaderValid) {
    // Clears what an earlier header read left behind the 14 kept bytes, since PutRec writes the
    // full record length.
    std::memset(HeaderBuffer, 0, sizeof(HeaderBuffer));
    std::memcpy(HeaderBuffer, f.Header, kHeaderCopySize);
    PutRec(f, 0, HeaderBuffer);
  }
  const platform::DosHandle file = f.File;
  // Forgotten before closing: if DosClose fails, an exit hook that calls CloseFile again returns
  // at once.
  f.File = platform::kNoHandle;
  const uint16_t dos = platform::DosClose(file);
  if (dos != platform::kDosOk) Fail(AccessCodeFromDos(dos, kAccessDiskWriteError));
}

// The count is taken when the file is opened; PutRec does not change it.
int32_t FileRecCount(const LegacyDataFile& f) {
  return f.RecordCount;
}
