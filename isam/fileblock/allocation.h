// Allocation and release of record numbers (file 0, the data file) and
// page numbers (file k, key k) through each file's free chain.
//
// A free record or page carries the next free number in its first four
// bytes on disk; the chain ends with -1.
#pragma once

#include <cstdint>

#include "isam/fileblock/fileblock.h"

namespace isam {

// Byte position of record n (file 0) or of page n of key `file`.
int64_t NumberPosition(FileBlock fb, uint16_t file, int32_t n);

// Takes the first free number, or a new one past the allocated count; a
// new page beyond the fileblock's rows grows the index file by one row.
// Sets the descriptor's reused flag. False with the error set.
bool AllocateNumber(FileBlock fb, uint16_t file, int32_t& number);
// Undoes the last AllocateNumber in memory after its record or page
// could not be written.
void UndoAllocation(FileBlock fb, uint16_t file, int32_t number, int32_t oldFirstFree);
// Puts `number` at the front of the free chain.
bool ReleaseNumber(FileBlock fb, uint16_t file, int32_t number);

}  // namespace isam
