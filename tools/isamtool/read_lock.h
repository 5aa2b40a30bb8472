// The read lock of a shared fileblock, held around everything isamtool
// reads when a network type is set (HALB_NETTYPE, HALB_STATION as for the
// importers), so that no station changes the files while they are read.
//
// Two parts, each a lock of the engine's own protocol:
//  1. The data file's open mark, shared, as every open fileblock holds it:
//     no rebuild or create, which need the mark alone, runs meanwhile.
//  2. The own station's slot of the DIA file's station table, as a reading
//     operation of the engine takes it: a station holding the fileblock
//     lock (the only writer) holds the whole station area, so the two
//     exclude each other. The DIA file is absent while no station has the
//     fileblock open; the slot then needs one, so the one-byte idle file
//     that every station's open makes is made, and left for the stations.
// A slot taken on a DIA file that a rebuild deleted meanwhile keeps no one
// out: the file is looked at again after the lock, as the engine does.
#pragma once

#include <string>

#include "isam/files/isam_files.h"

namespace isamtool {

class ReadLock {
 public:
  ReadLock() = default;
  ~ReadLock();
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;

  // Starts the engine with the network setting of the environment. False
  // with `error` set when the engine cannot start with it.
  bool StartEngine(std::string& error);
  // With a network type: takes both parts for the fileblock of the data
  // file `data`, the DIA file `dia` and `keyCount` keys, each tried as
  // often as the engine tries its locks. True without a network type;
  // false with `error` set while a station keeps the fileblock.
  bool Take(const std::string& data, const std::string& dia, int keyCount, std::string& error);
  bool Shared() const { return netType_ != 0; }
  // Gives up both parts before the end of the run.
  void Release();

 private:
  bool TakeSlot(std::string& error);
  bool TrySlot();

  uint8_t netType_ = 0;
  bool started_ = false;
  isam_files::IsamFileRec data_, dia_;
  int32_t offset_ = 0, length_ = 0;
};

}  // namespace isamtool
