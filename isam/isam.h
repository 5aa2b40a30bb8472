// The Isam engine's public interface: fileblocks of fixed-length records
// in a data file with B-tree indexes in an index file.
//
// Every operation resets the status first and ends with IsamSucceeded and
// IsamErrorNum describing its outcome; IsamDosCode and IsamDosCall name the
// first DOS call that failed. The engine is not re-entrant.
#pragma once

#include <cstdint>
#include <string>

extern bool IsamSucceeded;
extern int16_t IsamErrorNum;
extern int16_t IsamDosCode;
extern uint16_t IsamDosCall;
extern uint16_t IsamStationNumber;  // set before BTInitIsam for network type 2

struct IsamKeyDef {
  uint8_t KeyLength;
  uint8_t AllowDuplicates;
};  // 2 bytes; tables hold 100
static_assert(sizeof(IsamKeyDef) == 2);

struct IsamFileBlock;  // opaque
using FileBlock = IsamFileBlock*;

using IsamKeyBuilder = std::string (*)(const void* record, int16_t keyNumber);
using IsamRecordFilter = bool (*)(const void* oldRecord, void* newRecord, uint16_t oldRecordLength);
using IsamProgress = void (*)(int16_t keyNumber, int32_t readOrRecord, int32_t written,
                              const void* record, uint16_t recordLength);
extern IsamProgress IsamProgressProc;  // nullptr after engine start

int32_t BTInitIsam(uint8_t netType, int32_t reserveBytes, uint16_t emsBufferLimit);
void BTReleaseIsam();
void BTCreateFileBlock(const std::string& name, int32_t recordLength, uint16_t keyCount,
                       const IsamKeyDef keyDefs[100]);
void BTOpenFileBlock(FileBlock& fb, const std::string& name, bool readOnly, bool readNoLock,
                     bool journaled, bool shared);
void BTCloseFileBlock(FileBlock& fb);
void BTSyncFileBlock(FileBlock fb);
void BTLockFileBlock(FileBlock fb);
void BTInsertRecord(FileBlock fb, int32_t& recordNumber, const void* buffer);
void BTReadRecord(FileBlock fb, int32_t recordNumber, void* buffer, bool noReadLock);
void BTRewriteRecord(FileBlock fb, int32_t recordNumber, const void* buffer, bool noLockCheck);
void BTEraseRecord(FileBlock fb, int32_t recordNumber);
int32_t BTLiveRecordCount(FileBlock fb);
// The record length and key count of the open fileblock `fb`, as its data
// file's header gave them at the open. A program that writes records of its
// own layout compares them with its own before it changes anything: a
// fileblock of another layout would have its records written at the wrong
// places. Reads nothing from disk and takes no lock. On a handle that is not
// an open fileblock, fails as every operation does (10445) and sets both
// to 0.
void BTFileBlockLayout(FileBlock fb, int32_t& recordLength, uint16_t& keyCount);
void BTResetKeyPath(FileBlock fb, uint16_t keyNumber);
void BTLocateKey(FileBlock fb, uint16_t keyNumber, int32_t& recordNumber, const std::string& key);
void BTInsertKey(FileBlock fb, uint16_t keyNumber, int32_t recordNumber, const std::string& key);
void BTEraseKey(FileBlock fb, uint16_t keyNumber, int32_t recordNumber, const std::string& key);
void BTRegenerateFileBlock(const std::string& name, int32_t newRecordLength, int16_t keyCount,
                           const IsamKeyDef keyDefs[100], int32_t oldRecordLength,
                           IsamKeyBuilder keyBuilder, IsamRecordFilter recordFilter);
void BTRegenerateDefault(const std::string& name, int32_t recordLength, int16_t keyCount,
                         const IsamKeyDef keyDefs[100], IsamKeyBuilder keyBuilder);
