/*
 * Copies a fileblock's two files in two stages. Write fills a new file beside each target and
 * PutInPlace renames them, so it must follow a Write that returned true. The `written` names
 * connect the stages: one that is still set belongs to a file the destructor removes.
 */
#include "tools/isamtool/copy_files.h"

#include <algorithm>
#include <vector>

#include "platform/dos_file.h"
#include "platform/output_file.h"

namespace isamtool {
namespace {

constexpr uint32_t kChunk = 64 * 1024;
// A new file's name: the target's, this and the process number.
const char kNewFileInfix[] = ".isamtool-";

std::string DosError(uint16_t code) {
  return " (DOS error " + std::to_string(code) + ")";
}

}  // namespace

FileCopies::~FileCopies() {
  for (const Copy* copy : {&index_, &data_})
    if (!copy->written.empty()) platform::RemoveFile(copy->written);
}

// Through the DOS file services, so that the copy's writes and commits are
// the engine's kind: a failed or cut copy is seen as the engine's files are.
bool FileCopies::WriteOne(const FileblockFiles& from, bool data, Copy& copy, std::string& error) {
  const std::string& source = data ? from.Names().data : from.Names().index;
  uint16_t code = platform::CreatePrivateFile(copy.target + kNewFileInfix, copy.written);
  if (code != platform::kDosOk) {
    // No file was made, so the destructor must find no name to remove.
    copy.written.clear();
    error = copy.target + ": the new file beside it cannot be created" + DosError(code);
    return false;
  }
  platform::DosHandle h = platform::kNoHandle;
  code = platform::DosOpen(copy.written, platform::kReadWrite, h);
  const uint32_t size = data ? from.DataSize() : from.IndexSize();
  std::vector<char> buffer(kChunk);
  // A size of 150000 bytes goes in pieces of 65536, 65536 and 18928; an empty file skips the loop
  // and is still committed.
  for (uint32_t at = 0; code == platform::kDosOk && at < size; at += kChunk) {
    const uint32_t length = std::min(kChunk, size - at);
    if (!(data ? from.ReadData(at, buffer.data(), length)
               : from.ReadIndex(at, buffer.data(), length))) {
      // This return skips the close further down, so the handle is closed here.
      platform::DosClose(h);
      error = source + ": cannot be read";
      return false;
    }
    uint32_t done = 0;
    code = platform::DosWrite(h, buffer.data(), length, done);
    // A short write can come back without an error code; unless it is turned into one, a truncated
    // copy would pass.
    if (code == platform::kDosOk && done != length) code = platform::kDosDiskFull;
  }
  if (code == platform::kDosOk) code = platform::DosCommit(h);
  // Closes after a failed write too, but the earlier code is the one reported.
  if (h != platform::kNoHandle) {
    uint16_t closed = platform::DosClose(h);
    if (code == platform::kDosOk) code = closed;
  }
  if (code == platform::kDosOk)
    code = platform::CopyFileMode(platform::HostPath(source), copy.written);
  if (code != platform::kDosOk) error = copy.written + ": cannot be written" + DosError(code);
  return code == platform::kDosOk;
}

bool FileCopies::Write(const FileblockFiles& from, const FileNames& to, std::string& error) {
  index_.target = to.index;
  data_.target = to.data;
  return WriteOne(from, false, index_, error) && WriteOne(from, true, data_, error);
}

bool FileCopies::PutInPlace(bool replace, std::string& error) {
  for (Copy* copy : {&index_, &data_}) {
    uint16_t code = platform::MoveIntoPlace(copy->written, copy->target, replace);
    if (code != platform::kDosOk) {
      error = copy->target + ": the copy cannot be put in place" + DosError(code) +
              (copy == &data_ ? "; the index file beside it is the new copy's" : "");
      return false;
    }
    // Marks the file as placed. If the data file's rename then fails, the destructor removes only
    // the new data file and the index stays.
    copy->written.clear();
  }
  return true;
}

}  // namespace isamtool
