/*
 * Decides where an export's bytes go and puts them under the output's name at the end. Prepare
 * comes first and settles one of three routes: standard output, a pipe or device written directly,
 * or a new private file beside the output. The writer then fills WritePath(), and Commit moves a
 * finished new file into place. The flag pending_ links these steps: it is set while a new file
 * exists under its temporary name, and the destructor removes that file if Commit did not succeed.
 */
#include "tools/isamtool/export_target.h"

#include <fstream>

#include "isam/files/isam_files.h"
#include "platform/output_file.h"
#include "tools/isamtool/export_writer.h"

namespace isamtool {
namespace {

constexpr int kMaxLinks = 8;  // links followed to the file a name stands for
// The new file's name: the output's, this and the process number.
const char kNewFileInfix[] = ".isamtool-";

// The dot is looked for in the base name only, so "/x.dat/list" has no extension, while
// "a/b.old.dat" gives "DAT".
std::string UpperExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot == std::string::npos) return "";
  std::string ext = base.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

bool HasFileblockExtension(const std::string& path) {
  std::string ext = UpperExtension(path);
  for (const char* e : {isam_files::kDataExtension, isam_files::kIndexExtension,
                        isam_files::kDiaExtension, isam_files::kSaveExtension}) {
    if (ext == e) return true;
  }
  return false;
}

// A data file's header: a record length that holds the header, no more
// keys than a fileblock may have, and a file of whole records that holds
// every record the header counts.
bool HoldsDataHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  int64_t size = in.tellg();
  uint8_t h[isam_files::kDataHeaderSize];
  if (size < int64_t{sizeof h} || !in.seekg(0).read(reinterpret_cast<char*>(h), sizeof h))
    return false;
  int64_t length = isam_files::GetInt32(h + isam_files::kHeaderRecordLength);
  int64_t allocated = isam_files::GetInt32(h + isam_files::kHeaderAllocated);
  int32_t keys = h[isam_files::kHeaderKeyCount];
  // The length test comes first, so the modulus never divides by zero. The header takes the room
  // of one record, hence allocated + 1: length 200 with 3 records needs 800 bytes or more. The
  // 64-bit values keep the product from overflowing.
  return length >= int64_t{isam_files::kDataHeaderSize} && size % length == 0 && allocated >= 0 &&
         (allocated + 1) * length <= size && keys <= isam_files::kMaxKeys;
}

}  // namespace

bool IsFileblockFile(const std::string& path, std::string& why) {
  std::string name = path;
  // The name itself is tested before any link is followed, so a link called X.DAT is refused
  // wherever it leads. A name that is its own target ends the walk.
  for (int i = 0; i <= kMaxLinks; ++i) {
    if (HasFileblockExtension(name)) {
      why = "is named as a file of a fileblock";
      return true;
    }
    std::string next = platform::LinkTarget(name);
    if (next == name) break;
    name = next;
  }
  bool link = false;
  // The content is read only from a regular file, since opening a pipe could wait for ever.
  if (platform::KindOfPath(path, link) == platform::PathKind::kRegular && HoldsDataHeader(path)) {
    why = "holds a fileblock's data file";
    return true;
  }
  return false;
}

ExportTarget::~ExportTarget() {
  if (pending_) platform::RemoveFile(writePath_);
}

bool ExportTarget::Prepare(const std::string& output, const FileNames& read, bool newOnly,
                           std::string& error) {
  output_ = output;
  newOnly_ = newOnly;
  if (IsStandardOutput(output)) return true;
  std::string why;
  for (const std::string& file : {read.data, read.index, read.dia, read.saved}) {
    if (platform::SameFile(output, platform::HostPath(file)))
      why = "is " + ShortName(file) + ", a file of the fileblock read";
  }
  if (why.empty()) IsFileblockFile(output, why);
  bool link = false;
  platform::PathKind kind = platform::KindOfPath(output, link);
  if (why.empty() && kind == platform::PathKind::kFolder) why = "is a folder";
  // A link counts as existing even when nothing lies behind it.
  if (why.empty() && newOnly && (kind != platform::PathKind::kMissing || link))
    why = "exists already; the export writes a new file only";
  if (!why.empty()) {
    error = output + ": " + why + "; nothing written";
    return false;
  }
  // A pipe or a device takes the export as it comes: it has no folder
  // entry to be replaced.
  if (kind == platform::PathKind::kOther) {
    writePath_ = output;
    return true;
  }
  replaces_ = kind == platform::PathKind::kRegular;
  return MakeNewFile(error);
}

bool ExportTarget::MakeNewFile(std::string& error) {
  uint16_t code = platform::CreatePrivateFile(output_ + kNewFileInfix, writePath_);
  if (code != platform::kDosOk) {
    error = output_ + ": the new file beside it cannot be created (DOS error " +
            std::to_string(code) + "); nothing written";
    return false;
  }
  pending_ = true;
  return true;
}

bool ExportTarget::Commit(std::string& error) {
  if (!pending_) return true;
  uint16_t code = platform::SyncFileAt(writePath_);
  // The sync and the mode come before the move, so the output's name passes to a file already
  // complete on disk and with its final mode. Any failure skips the remaining steps and leaves
  // pending_ set for the destructor.
  if (code == platform::kDosOk && replaces_) code = platform::CopyFileMode(output_, writePath_);
  if (code == platform::kDosOk) code = platform::MoveIntoPlace(writePath_, output_, !newOnly_);
  if (code != platform::kDosOk) {
    error = output_ + ": the new file cannot be put in place (DOS error " + std::to_string(code) +
            "); the old file is as it was";
    return false;
  }
  pending_ = false;
  return true;
}

}  // namespace isamtool
