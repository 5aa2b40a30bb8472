// The read interface of a fileblock's files for the programs that look at
// them without opening the fileblock through isam/isam.h: a checker, a
// copier, an export. It names the layout of the data, index and DIA files
// (docs/file-formats.md), the reads and decodes of their headers, index
// pages and records, the file names, and the probes of the locks and marks
// that other stations hold. Nothing here changes a file but the marks a
// reader takes and lets go of as the engine's stations do.
//
// These are the engine's own definitions, named here so that a reader and
// the engine cannot come to read the files differently; a program reaches
// them through this namespace only.
#pragma once

#include "isam/btree/btree.h"
#include "isam/dos/byte_order.h"
#include "isam/dos/dos_layer.h"
#include "isam/dos/file_names.h"
#include "isam/dos/status.h"
#include "isam/fileblock/fileblock.h"
#include "isam/fileblock/index_page.h"
#include "isam/network/network.h"
#include "isam/network/rebuild_lock.h"

namespace isam_files {

// Little-endian fields as the files store them.
using isam::GetInt32;
using isam::GetWord;

// The files: opened for reading beside other stations, read, closed.
using isam::DosFailureFile;  // the file of the DOS call that failed last
using isam::FileClose;
using isam::FileCloseQuietly;
using isam::FileExists;
using isam::FileOpen;
using isam::FileReadAt;
using isam::FileSize;
using isam::IsamFileRec;
using isam::MakeFileRec;
using isam::ResetStatus;

// The names of a fileblock's files.
using isam::FileBaseNames;
using isam::ForceExtension;
using isam::kDataExtension;
using isam::kDiaExtension;
using isam::kIndexExtension;
using isam::kMaxFileName;
using isam::kReportExtension;
using isam::kSaveExtension;
using isam::SplitNames;

// The data file's header and its in-use mark.
using isam::kDataHeaderSize;
using isam::kHeaderAllocated;
using isam::kHeaderFirstFree;
using isam::kHeaderFreeCount;
using isam::kHeaderKeyCount;
using isam::kHeaderRecordLength;
using isam::kInUse;
using isam::kInUseMarkerOffset;
using isam::kMaxKeyLength;
using isam::kMaxKeys;
using isam::kMinKeyLength;
using isam::kMinRecordLength;
using isam::kNoFree;
using isam::kNotInUse;

// The index file: key headers and pages.
using isam::CompareKey;
using isam::kItemKeyOffset;
using isam::kKeyAllocated;
using isam::kKeyDuplicates;
using isam::kKeyEntryCount;
using isam::kKeyFirstFree;
using isam::kKeyFreeCount;
using isam::kKeyHeaderSize;
using isam::kKeyPageSize;
using isam::kKeyRoot;
using isam::kMaxItems;
using isam::kMaxPathDepth;
using isam::kMinItems;
using isam::kPageSizeBase;
using isam::PageImage;
using isam::RawItem;
using isam::UnpackItems;

// The DIA file: the open mark, the lock byte and the station slots, and
// the probes of the locks and marks other stations hold there.
using isam::IsamLockDelay;
using isam::IsamLockRetries;
using isam::kDiaLockByte;
using isam::kDiaMarkerOffset;
using isam::kDiaTableOffset;
using isam::kNetworkStations;
using isam::kStationTableMarker;
using isam::LockRegion;
using isam::MakeIdleDia;
using isam::Mark;
using isam::MarkDataFileOpen;
using isam::StationSlotSize;
using isam::UnlockRegion;

}  // namespace isam_files
