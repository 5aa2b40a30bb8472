// The create of a fileblock's files, for the steps that already hold the
// rebuild lock.
#pragma once

#include <cstdint>
#include <string>

#include "isam/isam.h"

namespace isam {

// BTCreateFileBlock without taking the rebuild lock; with `keepDia` the DIA
// file, which the caller holds, is left in place.
void CreateFileBlock(const std::string& name, int32_t recordLength, uint16_t keyCount,
                     const IsamKeyDef keyDefs[], bool keepDia);

}  // namespace isam
