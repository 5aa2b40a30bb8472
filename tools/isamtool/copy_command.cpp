#include "tools/isamtool/copy_command.h"

#include "isam/files/isam_files.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/output_file.h"
#include "tools/isamtool/commands.h"
#include "tools/isamtool/copy_files.h"
#include "tools/isamtool/dia_state.h"
#include "tools/isamtool/fileblock_pass.h"
#include "tools/isamtool/report.h"

namespace isamtool {
namespace {

int Refused(const std::string& why, std::ostream& err) {
  err << "isamtool copy: " << why << "; nothing copied\n";
  return kExitCannotRun;
}

std::string Stem(const std::string& file) {
  return file.substr(0, file.rfind('.'));
}

// The copy's fileblock in `folder`: the files' names as they lie on disk.
struct CopyNames {
  std::string name;  // as the engine takes it
  FileNames files;
};

CopyNames InFolder(const FileNames& from, const std::string& folder) {
  const std::string data = Stem(ShortName(platform::HostPath(from.data)));
  const std::string index = Stem(ShortName(platform::HostPath(from.index)));
  CopyNames copy;
  copy.name = folder + "/" + data;
  if (index != data) copy.name += ";" + folder + "/" + index;
  copy.files = NamesOf(copy.name);
  copy.files.data = folder + "/" + ShortName(platform::HostPath(from.data));
  copy.files.index = folder + "/" + ShortName(platform::HostPath(from.index));
  return copy;
}

// A DIA or saved file beside the copy would be taken for the copy's own:
// its journal replayed into it, or its records rebuilt over it.
bool TargetsFree(const FileNames& from, const CopyNames& to, bool replace, std::string& error) {
  for (const std::string& stray : {to.files.dia, to.files.saved}) {
    if (!platform::DosFileExists(stray)) continue;
    error = stray + " is there: the engine would take it for the copy's own; move it away";
    return false;
  }
  for (const auto& [source, target] :
       {std::pair{from.data, to.files.data}, std::pair{from.index, to.files.index}}) {
    std::string why;
    bool link = false;
    platform::PathKind kind = platform::KindOfPath(target, link);
    if (platform::SameFile(target, platform::HostPath(source)))
      why = target + " is the file copied";
    else if (kind == platform::PathKind::kFolder || kind == platform::PathKind::kOther)
      why = target + " is not a regular file";
    else if (!replace && (kind != platform::PathKind::kMissing || link))
      why = target + " exists already; --force replaces it";
    if (!why.empty()) {
      error = why;
      return false;
    }
  }
  return true;
}

// A rebuild moves the data file to the saved file's name before anything
// else: while it runs or after it was cut, the data file may be missing.
std::string SavedFileThere(const std::string& name) {
  return ShortName(NamesOf(name).saved) +
         " is there: a rebuild is running or was cut; isamtool repair " + name + " mends a cut one";
}

// A rebuild running moves the data file aside, makes the new one beside
// the saved file and keeps it from being opened until it ends: that is
// waited for as the engine waits for a lock.
bool RebuildMayHold(const FileNames& names) {
  return platform::DosFileExists(names.data) || platform::DosFileExists(names.saved) ||
         platform::DosFileExists(names.index);
}

// False also while another handle keeps it from being shared.
bool Openable(const std::string& data) {
  isam_files::IsamFileRec f = isam_files::MakeFileRec(data);
  bool opened = isam_files::FileOpen(f, true, true);
  isam_files::FileCloseQuietly(f);
  isam_files::ResetStatus();
  return opened;
}

bool OpenBesideARebuild(const std::string& name, FileblockFiles& files, std::string& error) {
  const FileNames names = NamesOf(name);
  for (uint32_t tries = 0;; ++tries) {
    if (files.Open(name, error)) {
      error.clear();
      return true;
    }
    bool held = RebuildMayHold(names);
    if (!NameKeptByEngine(name, error) || !held || tries == isam_files::IsamLockRetries) break;
    platform::Delay(isam_files::IsamLockDelay);
  }
  if (platform::DosFileExists(names.saved)) error = SavedFileThere(name);
  return false;
}

// What the engine would still have to do to the files before they hold the
// records as the stations left them: a copy of them would not be sound.
std::string Unsettled(const std::string& name, const FileblockFiles& files) {
  const std::string mend = "; isamtool repair " + name + " mends it";
  if (platform::DosFileExists(files.Names().saved)) return SavedFileThere(name);
  if (files.Data().inUse == isam_files::kInUse)
    return ShortName(files.Names().data) + " is marked in use: changes were not flushed" + mend;
  DiaState dia = ReadDiaState(files.Names().dia, files.Data().keyCount);
  if (dia.kind == DiaKind::kJournal)
    return ShortName(files.Names().dia) + " holds an unfinished journal" + mend;
  return "";
}

// Without a network type the data file's shared open mark keeps out what
// holds the fileblock alone (a single station, a rebuild, a create), but
// not the stations sharing it: those are refused.
bool TakeOpenMark(const FileNames& names, int keyCount, isam_files::IsamFileRec& mark,
                  std::string& why) {
  DiaState dia = ReadDiaState(names.dia, keyCount);
  if (dia.kind == DiaKind::kStationTable || dia.lockedElsewhere) {
    why = "stations share this fileblock: copy it with HALB_NETTYPE set as they have it";
    return false;
  }
  mark = isam_files::MakeFileRec(names.data);
  bool held = isam_files::FileOpen(mark, true, true) &&
              isam_files::MarkDataFileOpen(mark, false) == isam_files::Mark::kHeld;
  isam_files::ResetStatus();
  if (!held) why = "the fileblock is busy: a rebuild, a create or a single station holds it";
  return held;
}

// Copies the files of `name` as they are under the lock taken.
int CopyLocked(const std::string& name, const CopyNames& to, bool replace, std::ostream& err) {
  FileblockFiles files;
  std::string error;
  if (!files.Open(name, error)) return Refused(error, err);
  if (std::string why = Unsettled(name, files); !why.empty()) return Refused(why, err);
  if (!files.HasIndex()) return Refused(files.Names().index + ": not found", err);
  FileCopies copies;
  if (!copies.Write(files, to.files, error) || !files.Unchanged())
    return Refused(error.empty() ? files.Names().data + " changed while it was copied" : error,
                   err);
  if (!copies.PutInPlace(replace, error)) {
    err << "isamtool copy: " << error << '\n';
    return kExitCannotRun;
  }
  return kExitDone;
}

// Takes the read lock with a network type, else the open mark. A rebuild
// that begins between the look at the files and the lock moves the data
// file away from under it: the look is taken again, as often as the engine
// tries a lock.
bool LockFileblock(const std::string& name, const std::string& folder, bool replace, ReadLock& lock,
                   isam_files::IsamFileRec& mark, CopyNames& to, std::string& error) {
  const FileNames names = NamesOf(name);
  for (uint32_t tries = 0;; ++tries) {
    FileblockFiles probe;
    if (!OpenBesideARebuild(name, probe, error)) return false;
    to = InFolder(probe.Names(), folder);
    if (!TargetsFree(probe.Names(), to, replace, error)) return false;
    const int keys = probe.Data().keyCount;
    if (lock.Shared() ? lock.Take(names.data, names.dia, keys, error)
                      : TakeOpenMark(names, keys, mark, error))
      return true;
    const bool rebuilt = !Openable(names.data) && RebuildMayHold(names);
    if (rebuilt && tries == isam_files::IsamLockRetries && platform::DosFileExists(names.saved))
      error = SavedFileThere(name);
    if (!rebuilt || tries == isam_files::IsamLockRetries) return false;
    platform::Delay(isam_files::IsamLockDelay);
  }
}

}  // namespace

int RunCopy(const std::string& name, const std::string& folder, bool replace, ReadLock& lock,
            std::ostream& out, std::ostream& err) {
  bool link = false;
  if (platform::KindOfPath(folder, link) != platform::PathKind::kFolder)
    return Refused(folder + ": not a folder", err);
  std::string error;
  CopyNames to;
  isam_files::IsamFileRec mark;
  if (!LockFileblock(name, folder, replace, lock, mark, to, error)) return Refused(error, err);
  int code = CopyLocked(name, to, replace, err);
  lock.Release();
  isam_files::FileCloseQuietly(mark);
  isam_files::ResetStatus();
  if (code != kExitDone) return code;
  out << name << ": copied to " << to.name << '\n';
  ReadLock unlocked;  // the copy is this run's alone
  return RunCheck(to.name, RecordKind::kUnknown, unlocked, out, err) == kExitDone
             ? kExitDone
             : kExitCopyUnsound;
}

}  // namespace isamtool
