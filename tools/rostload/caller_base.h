// The host's caller database USRSFIL as ROSTLOAD loads it.
#pragma once

#include "isam/isam.h"
#include "tools/importer/import_base.h"

extern FileBlock Callers;
extern const importer::ImportBase CallerBase;

// The rebuild's progress procedure: the progress text in place, with a line
// end after it.
void ShowRebuildProgress(int16_t keyNumber, int32_t read, int32_t written, const void* record,
                         uint16_t recordLength);

// Rebuilds USRSFIL completely; on failure the program ends with exit code 1.
void RebuildCallerBase();

// Takes the lock of the caller fileblock, asking whether to try again while
// it is busy. False when the operator declined.
bool LockCallerBase();
