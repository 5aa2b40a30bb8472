// The host's message database MAILFIL as POSTLOAD loads it.
#pragma once

#include <cstdint>
#include <string>

#include "isam/isam.h"
#include "tools/importer/import_base.h"

extern FileBlock Messages;
extern const importer::ImportBase MessageBase;

// The rebuild's key builder: MessageKey of the record. Its very first call
// in a run ends the line of the copy's progress text, so that the key
// phases show their progress on the line below.
std::string RebuildMessageKey(const void* record, int16_t keyNumber);

// The rebuild's progress procedure: the progress text in place, without a
// line end.
void ShowRebuildProgress(int16_t keyNumber, int32_t read, int32_t written, const void* record,
                         uint16_t recordLength);

// Rebuilds MAILFIL completely; on failure the program ends with exit code 1.
void RebuildMessageBase();

// Takes the lock of the message fileblock, asking whether to try again while
// it is busy. False when the operator declined.
bool LockMessageBase();
