// The create and the open of a fileblock for the steps that already hold
// the rebuild lock.
#pragma once

#include <cstdint>
#include <string>

#include "isam/isam.h"

namespace isam {

// BTCreateFileBlock without taking the rebuild lock; with `keepDia` the DIA
// file, which the caller holds, is left in place.
void CreateFileBlock(const std::string& name, int32_t recordLength, uint16_t keyCount,
                     const IsamKeyDef keyDefs[], bool keepDia);
// BTOpenFileBlock; with `keepDia` a DIA file that the open does not need is
// left in place instead of being deleted.
void OpenFileBlock(FileBlock& fb, const std::string& name, bool readOnly, bool readNoLock,
                   bool journaled, bool shared, bool keepDia);

}  // namespace isam
