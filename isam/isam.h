// The Isam engine's public interface: fileblocks of fixed-length records
// in a data file with B-tree indexes in an index file.
//
// Every operation resets the status first and ends with IsamSucceeded and
// IsamErrorNum describing its outcome; IsamDosCode and IsamDosCall name the
// first DOS call that failed. The engine is not re-entrant.
//
// Errors every fileblock operation can end with, besides those listed
// under each call:
//   10455  the engine is not started (BTInitIsam)
//   10445  `fb` is no open fileblock
//   10164  a key number outside 1 to the fileblock's key count
//   10398  a change to a shared fileblock that this station has not locked
//   10399  a shared read whose temporary read lock could not be taken
//   10010  the files are damaged: the fileblock must be rebuilt
//   10070, 10075  a short read or write (a full disk)
//   10140  another DOS failure (IsamDosCode holds its code); 10397 instead
//          when the fileblock is read-only or shared
//   9500 + n  an I/O error n of the program's own file layer
//   10110  the drive is not ready
//   10180  a journaled change failed and could not be rolled back either
#pragma once

#include <cstdint>
#include <string>

extern bool IsamSucceeded;
extern int16_t IsamErrorNum;
extern int16_t IsamDosCode;
extern uint16_t IsamDosCall;
extern uint16_t IsamStationNumber;  // set before BTInitIsam for network type 2

// Added to BTInitIsam's reserveBytes: take at most the smallest pool of
// page buffers (8, expanded-memory ones counted), however much memory is
// left after the rest of reserveBytes.
inline constexpr int32_t IsamMinimalPool = 0x40000000;

// Every error number the engine reports in IsamErrorNum, with when.
// + n: I/O error n of the program's own file layer
inline constexpr int16_t IsamErrIoBase = 9500;
// create: the folder does not exist
inline constexpr int16_t IsamErrPathNotFound = 9900;
// no file handle left
inline constexpr int16_t IsamErrTooManyFiles = 9901;
// open: no data file
inline constexpr int16_t IsamErrFileNotFound = 9903;
// a DOS call on a handle that is not open
inline constexpr int16_t IsamErrBadHandle = 9904;
// a DOS open with an unknown access code
inline constexpr int16_t IsamErrBadAccessCode = 9908;
// BTInitIsam: too few page buffers
inline constexpr int16_t IsamErrTooFewBuffers = 10000;
// BTInsertRecord: a journaled insert was rolled back
inline constexpr int16_t IsamErrInsertRolledBack = 10001;
// BTEraseRecord: a journaled erase was rolled back
inline constexpr int16_t IsamErrEraseRolledBack = 10002;
// BTInsertKey: a journaled insert was rolled back
inline constexpr int16_t IsamErrInsertKeyRolledBack = 10003;
// BTEraseKey: a journaled erase was rolled back
inline constexpr int16_t IsamErrEraseKeyRolledBack = 10004;
// open: damaged or left in use
inline constexpr int16_t IsamErrMustRebuild = 10010;
// a record length below 21
inline constexpr int16_t IsamErrRecordTooShort = 10020;
// too little memory for the key descriptions
inline constexpr int16_t IsamErrNoDescriptorMemory = 10030;
// create: more than 100 keys
inline constexpr int16_t IsamErrTooManyKeys = 10050;
// create: a key length outside 1 to 30
inline constexpr int16_t IsamErrBadKeyLength = 10055;
// open: a header of more than 100 keys
inline constexpr int16_t IsamErrHeaderTooManyKeys = 10060;
// a short read
inline constexpr int16_t IsamErrShortRead = 10070;
// a full disk or a file-size limit
inline constexpr int16_t IsamErrShortWrite = 10075;
// a file of the fileblock is not open
inline constexpr int16_t IsamErrNotOpen = 10080;
// create: too little memory
inline constexpr int16_t IsamErrNoCreateMemory = 10090;
// open: too little memory
inline constexpr int16_t IsamErrNoOpenMemory = 10100;
// the drive is not ready
inline constexpr int16_t IsamErrDriveNotReady = 10110;
// open: a page size that fits no key length
inline constexpr int16_t IsamErrPageSizeKeyLength = 10120;
// open: a page size that is not whole entries
inline constexpr int16_t IsamErrPageSizeUneven = 10121;
// a key longer than its key's length
inline constexpr int16_t IsamErrKeyTooLong = 10125;
// BTRewriteRecord: record number 0
inline constexpr int16_t IsamErrRewriteRecordZero = 10130;
// BTEraseRecord: record number 0
inline constexpr int16_t IsamErrEraseRecordZero = 10135;
// another DOS failure (IsamDosCode holds its code)
inline constexpr int16_t IsamErrDos = 10140;
// a commit failed on a shared file
inline constexpr int16_t IsamErrSharedCommit = 10150;
// close: a write or close failed
inline constexpr int16_t IsamErrCloseFailed = 10160;
// a key number outside 1 to the key count
inline constexpr int16_t IsamErrBadKeyNumber = 10164;
// a journal could not be replayed
inline constexpr int16_t IsamErrRollbackFailed = 10180;
// BTLocateKey found no such key
inline constexpr int16_t IsamErrKeyNotFound = 10200;
// BTEraseKey: no such key
inline constexpr int16_t IsamErrEraseKeyNotFound = 10220;
// BTInsertKey: key and record there
inline constexpr int16_t IsamErrDuplicateKey = 10230;
// the end of the keys
inline constexpr int16_t IsamErrNoMoreKeys = 10250;
// the key path is lost
inline constexpr int16_t IsamErrPathLost = 10255;
// BTInitIsam: no such network type
inline constexpr int16_t IsamErrBadNetType = 10310;
// BTReleaseIsam: the network did not shut down
inline constexpr int16_t IsamErrNetShutDown = 10315;
// close: the lock could not be released
inline constexpr int16_t IsamErrCloseUnlock = 10322;
// lock, create, rebuild: another station
inline constexpr int16_t IsamErrLockBusy = 10330;
// an unlock failed
inline constexpr int16_t IsamErrUnlockFailed = 10340;
// a temporary read lock could not be released
inline constexpr int16_t IsamErrReadUnlockFailed = 10341;
// open: an unlock failed
inline constexpr int16_t IsamErrOpenUnlockFailed = 10342;
// open: in use by another station
inline constexpr int16_t IsamErrInUseElsewhere = 10355;
// open: too little memory for the network
inline constexpr int16_t IsamErrNoNetMemory = 10356;
// a DOS failure on a read-only or shared fileblock
inline constexpr int16_t IsamErrDosReadOnlyOrShared = 10397;
// a change to a shared fileblock not locked
inline constexpr int16_t IsamErrNotLocked = 10398;
// a temporary read lock could not be taken
inline constexpr int16_t IsamErrReadLockFailed = 10399;
// rebuild: the data file cannot be renamed away
inline constexpr int16_t IsamErrRebuildRename = 10410;
// rebuild: too little memory for the records
inline constexpr int16_t IsamErrRebuildMemory = 10411;
// rebuild: a record length above 65535
inline constexpr int16_t IsamErrRebuildRecordLength = 10412;
// rebuild: too little memory to copy
inline constexpr int16_t IsamErrCopyMemory = 10420;
// a read-only open would have to roll back
inline constexpr int16_t IsamErrReadOnlyRollback = 10430;
// a read-only open would have to write the DIA file
inline constexpr int16_t IsamErrReadOnlyDia = 10440;
// `fb` is no open fileblock
inline constexpr int16_t IsamErrBadHandleMagic = 10445;
// BTInitIsam: already started
inline constexpr int16_t IsamErrInitTwice = 10450;
// the engine is not started
inline constexpr int16_t IsamErrNotInitialised = 10455;
// rebuild: IsamProgressProc stopped it
inline constexpr int16_t IsamErrProgressStopped = 10460;
// an operation of a later release
inline constexpr int16_t IsamErrNotImplemented = 10499;
// The key errors: a key not found, a duplicate, the end of the keys, a lost
// key path. A search that ends with any of them reports IsamErrKeyNotFound.
inline constexpr int16_t IsamErrKeyErrorsFirst = 10200;
inline constexpr int16_t IsamErrKeyErrorsLast = 10299;

struct IsamKeyDef {
  uint8_t KeyLength;        // 1 to 30 characters
  uint8_t AllowDuplicates;  // non-zero: several records may have one key
};                          // 2 bytes; tables hold 100
static_assert(sizeof(IsamKeyDef) == 2);

struct IsamFileBlock;  // opaque
using FileBlock = IsamFileBlock*;

// The key `keyNumber` (1 to the key count) of a record, for a rebuild.
using IsamKeyBuilder = std::string (*)(const void* record, int16_t keyNumber);
// Turns an old record into the new one during a rebuild; false drops it.
using IsamRecordFilter = bool (*)(const void* oldRecord, void* newRecord, uint16_t oldRecordLength);
// Called by a rebuild as it goes: with key number 0 after each record
// read from the saved file (records read, records written), then with each
// key number after each record indexed (record number, keys written).
// IsamSucceeded set to false by the procedure stops the rebuild with 10460.
using IsamProgress = void (*)(int16_t keyNumber, int32_t readOrRecord, int32_t written,
                              const void* record, uint16_t recordLength);
extern IsamProgress IsamProgressProc;  // nullptr after engine start

// Starts the engine: selects network type `netType` (0 a single station;
// 2 the station in IsamStationNumber; 6 the station from the machine name)
// and takes the page buffers from the memory left after `reserveBytes`,
// at most `emsBufferLimit` of them in expanded memory. Returns the buffer
// counts, expanded-memory buffers in the high word and normal ones in the
// low word; 0 on failure. Clears IsamProgressProc.
// Errors: 10450 already started; 10310 the network type is not available
// (or its station number is outside 1 to 50); 10000 too few buffers.
int32_t BTInitIsam(uint8_t netType, int32_t reserveBytes, uint16_t emsBufferLimit);

// Closes every open fileblock, frees the buffers and ends the network.
// Errors: 10455 not started; 10315 the network did not shut down; any error
// of the closes (the first one).
void BTReleaseIsam();

// Creates the data file and, with keys, the index file of a new, empty
// fileblock; `name` is the data file's name, or "data;index" for an index
// file of another name. No data, index or saved file that exists is
// replaced: the create fails with 10140 (IsamDosCode 80, the file exists)
// and leaves them as they are, except over a data file too short to hold a
// record with no saved file beside it, which is made anew with its index.
// Nothing stays behind after a failure.
// The files are replaced only under the rebuild lock, never while another
// station has the fileblock open or rebuilds it.
// Errors: 10330 another station has the fileblock open or rebuilds it (the
// files are left as they are); 10020 a record length below 21; 10050 more
// than 100 keys; 10055 a key length outside 1 to 30; 10030, 10090 too
// little memory; DOS errors of the creates (9900 path not found, 9901 too
// many files).
void BTCreateFileBlock(const std::string& name, int32_t recordLength, uint16_t keyCount,
                       const IsamKeyDef keyDefs[100]);

// Opens a fileblock and sets `fb` to it; on failure `fb` is left as it
// was. `readOnly` opens the files for reading; `readNoLock` does too, and
// reads a shared fileblock without read locks; `journaled` keeps a rollback
// journal in the DIA file (not when read-only); `shared` opens it for the
// other stations of a network (a network type other than 0), with the DIA
// file as lock and station table.
// Errors: 9903 no data file; 10010 the index file is missing or damaged,
// or the data file is marked in use by a program that ended without
// closing it, or (unless read-only) holds whole records past its header's
// count; 10060 a header of more than 100 keys; 10020 a record length
// below 21; 10121, 10120 a key header whose page size fits no key length;
// 10355 in use by another station, or held by a rebuild or a create; 10440 a read-only open that
// would have to write the DIA file; 10180 a journal left in the DIA file
// could not be replayed (one that does not fit the files, written for
// another state of them or damaged, is left as it is and nothing is
// changed); 10342 an unlock failed; 10030, 10100,
// 10356 too little memory; 9901 too many files.
void BTOpenFileBlock(FileBlock& fb, const std::string& name, bool readOnly, bool readNoLock,
                     bool journaled, bool shared);

// Writes back what is buffered, releases this station's lock and closes
// the files; `fb` becomes nullptr.
// Errors: 10322 the lock could not be released (`fb` then stays open, the
// lock held, so that the call may be repeated); 10160 a write or close
// failed (the fileblock is closed all the same).
void BTCloseFileBlock(FileBlock& fb);

// Writes back what is buffered and commits the files, so that a power cut
// loses no change made before it; clears the in-use mark of the data file.
// Does nothing for a shared fileblock this station has not locked, and for
// a journaled one that is not shared on a network (each change commits
// itself); a journaled one shared on a network, which leaves its commits to
// the lock's release, has the files written since their last commit
// committed.
// Errors: 10150 a commit failed on a shared file.
void BTSyncFileBlock(FileBlock fb);

// Locks a shared fileblock for this station: reads what other stations
// changed, rolls back a journal that a dead station left. Does nothing for
// a fileblock that is not shared or already locked.
// Errors: 10330 another station holds the lock (ask, then try again);
// 10180 a journal that a dead station left could not be replayed.
void BTLockFileBlock(FileBlock fb);

// Stores a new record from `buffer` (the fileblock's record length) and
// sets `recordNumber` to its number, reusing a free one first; on failure
// `recordNumber` is left as it was. The indexes are not touched.
// Errors: 10001 a journaled insert failed and was rolled back.
void BTInsertRecord(FileBlock fb, int32_t& recordNumber, const void* buffer);

// Reads record `recordNumber` into `buffer`; `noReadLock` skips the
// temporary read lock of a shared fileblock.
void BTReadRecord(FileBlock fb, int32_t recordNumber, void* buffer, bool noReadLock);

// Writes `buffer` over record `recordNumber`; `noLockCheck` allows it on a
// shared fileblock this station has not locked.
// Errors: 10130 record number 0.
void BTRewriteRecord(FileBlock fb, int32_t recordNumber, const void* buffer, bool noLockCheck);

// Frees record `recordNumber` for reuse. The indexes are not touched.
// Errors: 10135 record number 0; 10002 a journaled erase failed and was
// rolled back.
void BTEraseRecord(FileBlock fb, int32_t recordNumber);

// The number of records in use; 0 on failure.
int32_t BTLiveRecordCount(FileBlock fb);

// The record length and key count of the open fileblock `fb`, as its data
// file's header gave them at the open. A program that writes records of its
// own layout compares them with its own before it changes anything: a
// fileblock of another layout would have its records written at the wrong
// places. Reads nothing from disk and takes no lock. On a handle that is not
// an open fileblock, fails as every operation does (10445) and sets both
// to 0.
void BTFileBlockLayout(FileBlock fb, int32_t& recordLength, uint16_t& keyCount);

// Puts the key path of index `keyNumber` before its smallest key, as a scan
// of the index begins. The calls of this interface look keys up by value,
// so no later result here depends on it.
void BTResetKeyPath(FileBlock fb, uint16_t keyNumber);

// Looks up `key` (cut to 30 characters) in index `keyNumber` and sets
// `recordNumber` to the record it belongs to (the first of duplicates). The
// key path then stands at the key. When there is no such key,
// `recordNumber` is 0 in an index of unique keys; in one that allows
// duplicates it is the record of the next larger key (0 past the last
// one), where the key path then stands.
// Errors: 10200 no such key.
void BTLocateKey(FileBlock fb, uint16_t keyNumber, int32_t& recordNumber, const std::string& key);

// Adds `key` of record `recordNumber` to index `keyNumber`.
// Errors: 10125 a key longer than the key's length; 10230 the key is
// there already (with this record, or at all where duplicates are not
// allowed); 10003 a journaled insert failed and was rolled back.
void BTInsertKey(FileBlock fb, uint16_t keyNumber, int32_t recordNumber, const std::string& key);

// Removes `key` from index `keyNumber`: where duplicates are allowed, the
// entry of `key` with record `recordNumber`; where they are not, the one
// entry of `key`, whatever `recordNumber` says.
// Errors: 10220 no such key (of that record where duplicates are allowed);
// 10004 a journaled erase failed and was rolled back.
void BTEraseKey(FileBlock fb, uint16_t keyNumber, int32_t recordNumber, const std::string& key);

// Rebuilds a closed fileblock completely: renames the data file away (to
// the saved file, ".SAV"), creates the fileblock anew with `keyCount` keys
// of `keyDefs`, copies every record `recordFilter` keeps (old records of
// `oldRecordLength` bytes into new ones of `newRecordLength`), then builds
// each index from `keyBuilder`. A record whose key repeats an earlier one
// where duplicates are not allowed is removed and reported in the ".MSG"
// file. The saved file is deleted only once every record is copied, and a
// saved file left by an interrupted rebuild is taken as the data.
// `name` is the data file's name, or "data;index;saved" for other names.
// The rebuild lock is held from before the rename to the end: no other
// station opens, creates, locks or rebuilds the fileblock meanwhile.
// Errors: 10330 another station has the fileblock open or rebuilds it
// (nothing is changed); 10410 the data file cannot be renamed away (or the names
// collide); 10411 too little memory for the record buffers; 10412 a record
// length above 65535; 10460 IsamProgressProc stopped it; 10125 a key
// longer than its key's length; and any error of the create, open, copy
// or key inserts.
void BTRegenerateFileBlock(const std::string& name, int32_t newRecordLength, int16_t keyCount,
                           const IsamKeyDef keyDefs[100], int32_t oldRecordLength,
                           IsamKeyBuilder keyBuilder, IsamRecordFilter recordFilter);

// BTRegenerateFileBlock with the record length kept and every record in
// use (record status 0) copied unchanged.
void BTRegenerateDefault(const std::string& name, int32_t recordLength, int16_t keyCount,
                         const IsamKeyDef keyDefs[100], IsamKeyBuilder keyBuilder);
