// The create and the open of a fileblock for the steps that already hold
// the rebuild lock.
#pragma once

#include <cstdint>
#include <string>

#include "isam/dos/dos_layer.h"
#include "isam/isam.h"

namespace isam {

// Arguments that BTCreateFileBlock refuses before it touches a file: the
// error number, else 0.
int16_t CheckCreateArguments(int32_t recordLength, uint16_t keyCount, const IsamKeyDef keyDefs[]);

struct CreateWork {
  // The rebuild's create: the saved file beside it holds every record, and
  // the data and index files are made anew over any there.
  bool rebuild = false;
  bool keepDia = false;  // the DIA file, which the caller holds, stays
  // When set, receives the new data file, open and marked exclusively,
  // for the caller to hold until its own work on the files is done.
  IsamFileRec* made = nullptr;
};

// BTCreateFileBlock without taking the rebuild lock.
void CreateFileBlock(const std::string& name, int32_t recordLength, uint16_t keyCount,
                     const IsamKeyDef keyDefs[], const CreateWork& work);
// BTOpenFileBlock; with `keepDia` a DIA file that the open does not need is
// left in place instead of being deleted, and with `markHeld` the data
// file's mark, which the caller holds, is not taken.
void OpenFileBlock(FileBlock& fb, const std::string& name, bool readOnly, bool readNoLock,
                   bool journaled, bool shared, bool keepDia, bool markHeld);

}  // namespace isam
