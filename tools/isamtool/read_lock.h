// The engine's temporary read lock of a shared fileblock, held around
// everything isamtool reads when a network type is set (HALB_NETTYPE,
// HALB_STATION as for the importers).
//
// A reading operation of the engine locks its own station's slot of the
// DIA file's station table; a station holding the fileblock lock (the
// only writer) holds the whole station area, so the two exclude each
// other. isamtool takes that same slot, through a handle opened for
// reading only, for the whole of its run.
#pragma once

#include <string>

#include "isam/dos/dos_layer.h"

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
  // With a network type: takes the slot of the DIA file `dia` of a
  // fileblock of `keyCount` keys, tried as often as the engine tries its
  // locks. True without a network type or DIA file; false with `error`
  // set while another station keeps the fileblock locked.
  bool Take(const std::string& dia, int keyCount, std::string& error);
  bool Shared() const { return netType_ != 0; }

 private:
  void Release();

  uint8_t netType_ = 0;
  bool started_ = false;
  isam::IsamFileRec dia_;
  int32_t offset_ = 0, length_ = 0;
};

}  // namespace isamtool
