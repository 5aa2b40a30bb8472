// The lock that keeps every other station out of a fileblock while its
// files are renamed, created anew or deleted (a rebuild, a create), and the
// mark by which an open fileblock keeps such a lock from being taken.
//
// Invariants:
//  1. A station that has a fileblock open holds a mark on its data file:
//     shared when it shares the fileblock on a network or only reads it,
//     exclusive when it opened it alone (a single station). The lock needs
//     that byte exclusively, so it is taken only while no station has the
//     data file open, and a station alone opens it only while no other
//     station has it open or holds this lock. The mark lies past every
//     record (a record ends before 2^31 - 1), so it never covers data. A
//     mark is taken on the file that bears the data file's name once it is
//     held: a handle opened before a rebuild moved the file is opened anew.
//  2. The lock holds the data file and the saved file as they exist when
//     it is taken, the data file first: the rename moves the lock with the
//     file, so a saved file is held for as long as the rebuild that made it
//     runs, and a station finding a saved file can take it as left over
//     only when nobody holds it.
//  3. With a network type the lock also holds the DIA file's open byte and
//     every station slot, the regions of the fileblock lock of the stations'
//     own protocol: no station (the host included) opens, locks or reads the
//     fileblock meanwhile. The DIA file is kept while the lock is held and
//     deleted only just before its release; whoever takes the open byte
//     checks that the file still bears its name, else opens it anew, so that
//     every station meets the same file and its locks.
//  4. Byte-range locks go with the handle: a station that ends while it
//     holds the lock or the mark keeps no one out.
#pragma once

#include <string>

#include "isam/dos/dos_layer.h"

namespace isam {

enum class Mark { kHeld, kMoved, kFailed };

// Marks the open data file `data` (invariant 1), exclusively when `alone`.
// Tried as the fileblock lock is while another handle holds the byte; then
// fails with 10355 (a rebuild, a create or, for `alone`, any open of the
// fileblock elsewhere). Any other failure of the lock gives 10140 with its
// DOS code. kMoved: marked, but the file no longer bears its name, and
// the mark is worth nothing.
Mark MarkDataFileOpen(const IsamFileRec& data, bool alone);

// Makes the idle DIA file `name` (one byte, the target of the open byte's
// lock) where none is; a file of that name, which another station may have
// just given its table, stays as it is. Returns the DOS code of a failed
// create, write or close, else 0; `made`: this call made the file.
uint16_t MakeIdleDia(const std::string& name, bool& made);

// The exclusive mark on `f`, one try; false while another handle holds it.
bool TakeExclusiveMark(const IsamFileRec& f);

class RebuildLock {
 public:
  RebuildLock() = default;
  ~RebuildLock() { Release(); }
  RebuildLock(const RebuildLock&) = delete;
  RebuildLock& operator=(const RebuildLock&) = delete;

  // Takes the lock on the fileblock of the data file `data`, its saved file
  // `saved` and its DIA file `dia`, each tried as the fileblock lock is.
  // Fails with 10330 while another station holds any part of it, and with
  // the error of a file that cannot be opened; nothing is held then.
  bool Take(const std::string& data, const std::string& saved, const std::string& dia);
  void Release();
  // True while the DIA file is held: it must be kept, not deleted.
  bool HoldsDia() const { return dia_.IsOpen(); }
  // Keeps the data file that the holder made anew, open with its exclusive
  // mark, until the release.
  void HoldNewData(const IsamFileRec& data) { newData_ = data; }
  // The held DIA file's table and any journal belong to the files that the
  // holder replaced: the file is cut to its idle byte now and deleted at the
  // release, as a create deletes it. A DIA file that the lock itself created
  // is deleted at the release in any case. The stations waiting for its regions
  // then find it gone and open the DIA file of that name anew.
  bool ResetDia();

 private:
  bool OpenDia(const std::string& name);
  bool OpenFile(IsamFileRec& f, const std::string& name);
  // One try at every part; the parts taken stay held.
  bool TryAll(const std::string& data, const std::string& saved);
  void UnlockAll();

  IsamFileRec dia_, data_, saved_, newData_;
  bool diaByte_ = false, diaArea_ = false, deleteDia_ = false;
  bool madeDia_ = false;  // created here: nothing of it stays after a failure
};

}  // namespace isam
