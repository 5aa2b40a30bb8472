// The data file's header and the in-use marker.
#pragma once

#include <cstdint>

#include "isam/fileblock/fileblock.h"

namespace isam {

// The 21 header bytes from the data descriptor and key count.
void EncodeDataHeader(const IsamFileBlock* fb, uint8_t inUse, uint8_t out[kDataHeaderSize]);
// Writes the header with the in-use marker 0 and marks it clean.
bool WriteDataHeader(FileBlock fb);
bool WriteInUseMarker(FileBlock fb, uint8_t value);
// A change of a read-only fileblock fails with 10397, as the DOS error of
// a write to a file opened for reading would, but before it touches the
// fileblock or its files.
bool RefuseReadOnly(const IsamFileBlock* fb);
// First step of every change: refuses a read-only fileblock, and the first
// change after an open or a flush sets the in-use marker on disk
// (journaled fileblocks never set it).
bool MarkModified(FileBlock fb);
// Before the index of a fileblock without the journal changes in a flush
// cycle, the in-use marker that the cycle's first change wrote is
// committed, so that the disk never holds index changes under a header
// that says the fileblock is sound.
bool CommitMarkerFirst(FileBlock fb);
// Reads the header into entry 0 and the key count, checking every field
// before it is used; a damaged header fails with an engine error.
bool ReadDataHeader(FileBlock fb, IsamFileDesc& d, int& keyCount, uint8_t& inUse);

// Reads the header again into entry 0 (a refresh); the record length and
// key count must not change.
bool RereadDataHeader(FileBlock fb);

}  // namespace isam
