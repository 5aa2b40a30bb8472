// The caller record of the host's caller database and its six keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/pstring.h"

// The record is stored as raw bytes, so field order and widths are the storage format. It is
// packed: fields follow each other without gaps, and many numbers lie at odd addresses, such as
// Security at 257. Access them by name or with memcpy, not through an ordinary pointer to the
// field. A PString<N> takes N + 1 bytes here: Business<30> runs from 4 to 34 and Name starts at
// 35.
struct CallerRec {
  int32_t RecStatus;
  PString<30> Business;
  PString<25> Name;
  PString<25> Address;
  PString<10> Zip;
  // 1 hides the address; the list's SHOWADDRESS tag has the opposite sense. The other Hide fields
  // work alike.
  uint8_t HideAddress;
  PString<25> City;
  PString<18> State;
  PString<18> Country;
  PString<25> HomePhone;
  uint8_t HideHomePhone;
  PString<25> WorkPhone;
  uint8_t HideWorkPhone;
  PString<25> DataPhone;
  uint8_t HideDataPhone;
  PString<12> Password;
  int16_t Security;
  uint8_t Ansi;
  uint8_t Expert;
  int16_t AllowedMins;
  int16_t UsedMins;
  int16_t Uploads;
  int16_t Downloads;
  int16_t Logons;
  int32_t LastMsgRead;
  int32_t UserFlag;
  int16_t BadLogons;
  int16_t Protocol;
  // Filled from the list's DATE tags and the source of key 2; a number that does not fit a word is
  // stored as 0.
  uint16_t DateYear, DateMonth, DateDay, DateHour, DateMin, DateSec;
  // Not taken from the list: StampStored sets these just before the record is handed on.
  uint16_t StoredYear, StoredMonth, StoredDay, StoredHour, StoredMin, StoredSec;
  // Holds byte 307; without it Key would move and the record would shrink to 311 bytes.
  uint8_t Spare;
  // Comes from the KEY tag. Despite its name, none of the six database keys is built from it.
  int32_t Key;
} __attribute__((packed));

constexpr int32_t CallerRecSize = 312;
// These checks stop the build when a field is moved or resized.
static_assert(sizeof(CallerRec) == CallerRecSize);
static_assert(offsetof(CallerRec, RecStatus) == 0);
static_assert(offsetof(CallerRec, Business) == 4);
static_assert(offsetof(CallerRec, Name) == 35);
static_assert(offsetof(CallerRec, Address) == 61);
static_assert(offsetof(CallerRec, Zip) == 87);
static_assert(offsetof(CallerRec, HideAddress) == 98);
static_assert(offsetof(CallerRec, City) == 99);
static_assert(offsetof(CallerRec, State) == 125);
static_assert(offsetof(CallerRec, Country) == 144);
static_assert(offsetof(CallerRec, HomePhone) == 163);
static_assert(offsetof(CallerRec, HideHomePhone) == 189);
static_assert(offsetof(CallerRec, WorkPhone) == 190);
static_assert(offsetof(CallerRec, HideWorkPhone) == 216);
static_assert(offsetof(CallerRec, DataPhone) == 217);
static_assert(offsetof(CallerRec, HideDataPhone) == 243);
static_assert(offsetof(CallerRec, Password) == 244);
static_assert(offsetof(CallerRec, Security) == 257);
static_assert(offsetof(CallerRec, Ansi) == 259);
static_assert(offsetof(CallerRec, Expert) == 260);
static_assert(offsetof(CallerRec, AllowedMins) == 261);
static_assert(offsetof(CallerRec, UsedMins) == 263);
static_assert(offsetof(CallerRec, Uploads) == 265);
static_assert(offsetof(CallerRec, Downloads) == 267);
static_assert(offsetof(CallerRec, Logons) == 269);
static_assert(offsetof(CallerRec, LastMsgRead) == 271);
static_assert(offsetof(CallerRec, UserFlag) == 275);
static_assert(offsetof(CallerRec, BadLogons) == 279);
static_assert(offsetof(CallerRec, Protocol) == 281);
static_assert(offsetof(CallerRec, DateYear) == 283);
static_assert(offsetof(CallerRec, DateMonth) == 285);
static_assert(offsetof(CallerRec, DateDay) == 287);
static_assert(offsetof(CallerRec, DateHour) == 289);
static_assert(offsetof(CallerRec, DateMin) == 291);
static_assert(offsetof(CallerRec, DateSec) == 293);
static_assert(offsetof(CallerRec, StoredYear) == 295);
static_assert(offsetof(CallerRec, StoredMonth) == 297);
static_assert(offsetof(CallerRec, StoredDay) == 299);
static_assert(offsetof(CallerRec, StoredHour) == 301);
static_assert(offsetof(CallerRec, StoredMin) == 303);
static_assert(offsetof(CallerRec, StoredSec) == 305);
static_assert(offsetof(CallerRec, Spare) == 307);
static_assert(offsetof(CallerRec, Key) == 308);

// A further key also needs an entry in CallerKeyDescs and a case in CallerKey, which otherwise
// returns an empty string for it.
constexpr uint16_t CallerKeyCount = 6;

// Sets rec to the defaults of a new caller.
void NewCallerRec(CallerRec& rec);
// Writes the system date and time into StoredYear to StoredSec.
void StampStored(CallerRec& rec);
// The key string of rec for key 1 to 6 (at most 30 characters).
std::string CallerKey(const CallerRec& rec, int16_t keyNumber);

// (key length, duplicates allowed) of the six caller keys.
struct CallerKeyDesc {
  // CallerKey does not cut to this length, only to 30 characters.
  uint8_t KeyLength;
  // 0 makes the key unique, as for key 1, the name.
  uint8_t AllowDuplicates;
};
extern const CallerKeyDesc CallerKeyDescs[CallerKeyCount];
