// The entry and exit steps around every public operation.
#pragma once

#include <cstdint>

#include "isam/fileblock/fileblock.h"

namespace isam {

enum EntryCheck : unsigned {
  kCheckHandle = 0,    // a valid handle only
  kCheckModify = 1,    // a change: a shared fileblock must be locked
  kCheckRead = 2,      // a read: an unlocked shared fileblock takes a read lock
  kCheckKey = 4,       // the key number must name a key
  kCheckNoHandle = 8,  // create and open: the engine must be started
};

// Resets the status and runs the entry checks; on failure the operation
// must end at once (ok() false). The destructor runs the exit step: the
// caller's mapping is put back, a DOS failure of a read-only or shared
// fileblock becomes 10397, and a temporary read lock is released.
class Operation {
 public:
  Operation(FileBlock fb, unsigned checks, uint16_t key = 0);
  ~Operation();
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  bool ok() const { return ok_; }
  // The handle is gone (closed): the exit step leaves it alone.
  void Forget() { fb_ = nullptr; }

 private:
  FileBlock fb_ = nullptr;
  bool ok_ = false;
};

// True when fb is an open fileblock of this program; never reads through
// a handle that is not in the open list.
bool IsOpenFileBlock(FileBlock fb);

}  // namespace isam
