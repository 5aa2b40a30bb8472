// The message record of the host's message database and its two keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/pstring.h"

constexpr int MessageTextLines = 25;
constexpr size_t MessageLineWidth = 80;

// One message as the host keeps it. The date group DateYear to DateSec is the
// message's own date from the list; StoredYear to StoredSec is the moment the
// importer stored it. Entries of TextLines past TextLineCount carry no text.
struct MessageRec {
  int32_t RecStatus;
  int32_t MsgNbr;
  PString<25> ToName;
  PString<25> FromName;
  PString<25> Subject;
  int32_t Thread;
  int32_t Child;
  int16_t ConferLvl;
  uint8_t Private;
  uint8_t Deleted;
  PString<20> Received;
  uint16_t DateYear, DateMonth, DateDay, DateHour, DateMin, DateSec;
  uint16_t StoredYear, StoredMonth, StoredDay, StoredHour, StoredMin, StoredSec;
  int16_t TextLineCount;
  PString<MessageLineWidth> TextLines[MessageTextLines];
} __attribute__((packed));

constexpr int32_t MessageRecSize = 2170;
static_assert(sizeof(MessageRec) == MessageRecSize);
static_assert(offsetof(MessageRec, RecStatus) == 0);
static_assert(offsetof(MessageRec, MsgNbr) == 4);
static_assert(offsetof(MessageRec, ToName) == 8);
static_assert(offsetof(MessageRec, FromName) == 34);
static_assert(offsetof(MessageRec, Subject) == 60);
static_assert(offsetof(MessageRec, Thread) == 86);
static_assert(offsetof(MessageRec, Child) == 90);
static_assert(offsetof(MessageRec, ConferLvl) == 94);
static_assert(offsetof(MessageRec, Private) == 96);
static_assert(offsetof(MessageRec, Deleted) == 97);
static_assert(offsetof(MessageRec, Received) == 98);
static_assert(offsetof(MessageRec, DateYear) == 119);
static_assert(offsetof(MessageRec, DateMonth) == 121);
static_assert(offsetof(MessageRec, DateDay) == 123);
static_assert(offsetof(MessageRec, DateHour) == 125);
static_assert(offsetof(MessageRec, DateMin) == 127);
static_assert(offsetof(MessageRec, DateSec) == 129);
static_assert(offsetof(MessageRec, StoredYear) == 131);
static_assert(offsetof(MessageRec, StoredMonth) == 133);
static_assert(offsetof(MessageRec, StoredDay) == 135);
static_assert(offsetof(MessageRec, StoredHour) == 137);
static_assert(offsetof(MessageRec, StoredMin) == 139);
static_assert(offsetof(MessageRec, StoredSec) == 141);
static_assert(offsetof(MessageRec, TextLineCount) == 143);
static_assert(offsetof(MessageRec, TextLines) == 145);
static_assert(sizeof(MessageRec::TextLines[0]) == 81);

constexpr uint16_t MessageKeyCount = 2;

// Sets all bytes of rec to 0: empty strings, zero numbers, false flags.
void ClearMessageRec(MessageRec& rec);
// Writes the system date and time into StoredYear to StoredSec; nothing else
// changes.
void StampMessageRec(MessageRec& rec);
// The key text of rec for key 1 (MsgNbrKey) or 2 (DateKey); any other key
// number gives the empty text. Never longer than 30 characters.
std::string MessageKey(const MessageRec& rec, int16_t keyNumber);
// MsgNbr right-aligned in 10 columns; a longer number is written whole.
std::string MsgNbrKey(const MessageRec& rec);
// TwoDigits of DateYear to DateSec, one after the other. It is not cut to the
// key's length: the engine refuses a key that is too long, and the rebuild
// has to see that (16 characters for the year 1993 with month and day 100).
std::string DateKey(const MessageRec& rec);

// (key length, duplicates allowed) of the two message keys; both unique.
struct MessageKeyDesc {
  uint8_t KeyLength;
  uint8_t AllowDuplicates;
};
static_assert(sizeof(MessageKeyDesc) == 2);
extern const MessageKeyDesc MessageKeyDescs[MessageKeyCount];
