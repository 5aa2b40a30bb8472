// Files that a program writes for the operator beside others it must not
// harm: a new file made under a name of its own, readable by its owner
// alone, and moved over the name wanted only once it is complete.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class PathKind {
  kMissing,  // nothing of that name (a dangling link counts as a link)
  kRegular,  // a regular file, also through a link
  kFolder,
  kOther,  // a pipe, a device, a socket
};

// What `path` names, following links; `link` tells whether the name
// itself is a symbolic link (dangling or not).
PathKind KindOfPath(const std::string& path, bool& link);
// The path a symbolic link points to, resolved against the link's folder;
// `path` itself when it is no link.
std::string LinkTarget(const std::string& path);
// True when both paths name the same existing file, links followed.
bool SameFile(const std::string& a, const std::string& b);

// Creates a new file named `stem`, this process's number, "-" and a count,
// mode 0600 whatever the umask, and sets `made` to its name. Returns the
// DOS code; the file is left closed and empty.
uint16_t CreatePrivateFile(const std::string& stem, std::string& made);
// Gives `path` the permission bits of the existing file `model`.
uint16_t CopyFileMode(const std::string& model, const std::string& path);
// Writes the file's data to the disk.
uint16_t SyncFileAt(const std::string& path);
// Renames `from` to `to`, replacing a file of that name when `replace`
// (80 when it may not), then writes the folder of `to` to the disk.
uint16_t MoveIntoPlace(const std::string& from, const std::string& to, bool replace);
// Deletes a file by its host path; a missing one is no error.
void RemoveFile(const std::string& path);

}  // namespace platform
