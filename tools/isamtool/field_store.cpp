/*
 * Turns the text of export columns into the bytes of a caller or message record. A record starts
 * in NewRecord, takes its values through StoreField and is finished by CompleteRecord.
 * FieldIndexOf gives the index that StoreField expects; the field's tag then leads to a slot in
 * one of two tables, and the slot's type picks the routine that checks and stores the text. A
 * refused value leaves the record unchanged.
 */
#include "tools/isamtool/field_store.h"

#include <climits>
#include <cstddef>
#include <cstring>

#include "common/caller_rec.h"
#include "common/message_rec.h"
#include "text/text_ops.h"
#include "tools/isamtool/lst_round_trip.h"
#include "tools/isamtool/pc_text.h"
#include "tools/isamtool/record_fields.h"

namespace isamtool {
namespace {

// kHideFlag is a flag stored the opposite way round from its column. kBody is the message text,
// which spans the line count and the lines.
enum class Slot { kText, kInt16, kInt32, kWord, kFlag, kHideFlag, kBody };

// Where a field lies in its record: a text's width, a number's range.
struct FieldSlot {
  const char* tag;
  Slot slot;
  size_t offset;
  size_t width = 0;
};

// The offset is that of the string's length byte, and the width comes from the record's own string
// type, so it follows a change of the record.
#define TEXT(tag, Rec, f) \
  { tag, Slot::kText, offsetof(Rec, f), decltype(Rec::f)::kMax }
#define FIELD(tag, slot, Rec, f) \
  { tag, Slot::slot, offsetof(Rec, f) }

// SlotOf searches by tag, so the order here is free. Every tag that FieldsOf gives for callers
// needs an entry, because StoreField and TextWidthOf use the slot found without a null test.
const FieldSlot kCallerSlots[] = {
    TEXT("NAME", CallerRec, Name),
    TEXT("BUSINESS", CallerRec, Business),
    TEXT("ADDRESS", CallerRec, Address),
    TEXT("CITY", CallerRec, City),
    TEXT("STATE", CallerRec, State),
    TEXT("ZIP", CallerRec, Zip),
    TEXT("COUNTRY", CallerRec, Country),
    FIELD("SHOWADDRESS", kHideFlag, CallerRec, HideAddress),
    TEXT("HOMEPHONE", CallerRec, HomePhone),
    FIELD("SHOWHOMEPHONE", kHideFlag, CallerRec, HideHomePhone),
    TEXT("WORKPHONE", CallerRec, WorkPhone),
    FIELD("SHOWWORKPHONE", kHideFlag, CallerRec, HideWorkPhone),
    TEXT("DATAPHONE", CallerRec, DataPhone),
    FIELD("SHOWDATAPHONE", kHideFlag, CallerRec, HideDataPhone),
    TEXT("PASSWORD", CallerRec, Password),
    FIELD("SECURITY", kInt16, CallerRec, Security),
    FIELD("ALLOWEDMINS", kInt16, CallerRec, AllowedMins),
    FIELD("USEDMINS", kInt16, CallerRec, UsedMins),
    FIELD("UPLOADS", kInt16, CallerRec, Uploads),
    FIELD("DOWNLOADS", kInt16, CallerRec, Downloads),
    FIELD("LOGONS", kInt16, CallerRec, Logons),
    FIELD("BADLOGONS", kInt16, CallerRec, BadLogons),
    FIELD("LASTMSGREAD", kInt32, CallerRec, LastMsgRead),
    FIELD("USERFLAG", kInt32, CallerRec, UserFlag),
    FIELD("ANSI", kFlag, CallerRec, Ansi),
    FIELD("EXPERT", kFlag, CallerRec, Expert),
    FIELD("PROTOCOL", kInt16, CallerRec, Protocol),
    FIELD("DATEYEAR", kWord, CallerRec, DateYear),
    FIELD("DATEMONTH", kWord, CallerRec, DateMonth),
    FIELD("DATEDAY", kWord, CallerRec, DateDay),
    FIELD("DATEHOUR", kWord, CallerRec, DateHour),
    FIELD("DATEMIN", kWord, CallerRec, DateMin),
    FIELD("DATESEC", kWord, CallerRec, DateSec),
    FIELD("KEY", kInt32, CallerRec, Key),
};

const FieldSlot kMessageSlots[] = {
    FIELD("MSGNBR", kInt32, MessageRec, MsgNbr),
    TEXT("TO-NAME", MessageRec, ToName),
    TEXT("FROM-NAME", MessageRec, FromName),
    TEXT("SUBJECT", MessageRec, Subject),
    FIELD("PRIVATE", kFlag, MessageRec, Private),
    TEXT("RECEIVED", MessageRec, Received),
    FIELD("THREAD", kInt32, MessageRec, Thread),
    FIELD("CHILD", kInt32, MessageRec, Child),
    FIELD("CONFERLVL", kInt16, MessageRec, ConferLvl),
    FIELD("DELETED", kFlag, MessageRec, Deleted),
    FIELD("DATEYEAR", kWord, MessageRec, DateYear),
    FIELD("DATEMONTH", kWord, MessageRec, DateMonth),
    FIELD("DATEDAY", kWord, MessageRec, DateDay),
    FIELD("DATEHOUR", kWord, MessageRec, DateHour),
    FIELD("DATEMIN", kWord, MessageRec, DateMin),
    FIELD("DATESEC", kWord, MessageRec, DateSec),
    {kTextTag, Slot::kBody, offsetof(MessageRec, TextLineCount)},
};

#undef TEXT
#undef FIELD

const FieldSlot* SlotOf(RecordKind kind, const char* tag) {
  auto find = [tag](const auto& slots) -> const FieldSlot* {
    for (const FieldSlot& s : slots)
      if (std::strcmp(s.tag, tag) == 0) return &s;
    return nullptr;
  };
  return kind == RecordKind::kCallers ? find(kCallerSlots) : find(kMessageSlots);
}

struct Range {
  int64_t min, max;
  size_t bytes;
};
// Only number slots get here, as StoreField sends flags and texts elsewhere; what is neither
// kInt16 nor kWord is thus a four-byte number.
Range RangeOf(Slot slot) {
  if (slot == Slot::kInt16) return {INT16_MIN, INT16_MAX, 2};
  if (slot == Slot::kWord) return {0, UINT16_MAX, 2};
  return {INT32_MIN, INT32_MAX, 4};
}

bool ParseNumber(const std::string& text, int64_t& n) {
  size_t digits = text.size() > 0 && text[0] == '-' ? 1 : 0;
  constexpr size_t kMostDigits = 12;  // more than any field's number has
  // Refuses an empty text and a lone "-". The limit on digits also keeps std::stoll from throwing
  // on overflow. Leading zeros count towards it; a plus sign or a blank fails in the loop below.
  if (text.size() == digits || text.size() > kMostDigits + digits) return false;
  for (size_t i = digits; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  n = std::stoll(text);
  return true;
}

bool StoreNumber(const FieldSlot& s, const std::string& text, uint8_t* at, std::string& why) {
  int64_t n = 0;
  Range r = RangeOf(s.slot);
  if (!ParseNumber(text, n)) {
    why = "\"" + text + "\" is not a whole number";
    return false;
  }
  // The range depends on the slot: 40000 fits a kWord but is refused for a kInt16.
  if (n < r.min || n > r.max) {
    why = text + " lies outside " + std::to_string(r.min) + " to " + std::to_string(r.max);
    return false;
  }
  // Two's complement, little-endian, as the record keeps its numbers.
  uint64_t bits = static_cast<uint64_t>(n);
  // For example, -2 in a kInt16 is stored as FE FF.
  for (size_t i = 0; i < r.bytes; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
  return true;
}

// Past the first test exactly one of `yes` and `no` is true, so `no` serves as the inverse. Y for
// SHOWADDRESS stores 0 in HideAddress, and N stores 1.
bool StoreFlag(const FieldSlot& s, const std::string& text, uint8_t* at, std::string& why) {
  bool yes = text == "Y" || text == "y", no = text == "N" || text == "n";
  if (!yes && !no) {
    why = "\"" + text + "\" is neither Y nor N";
    return false;
  }
  *at = static_cast<uint8_t>(s.slot == Slot::kHideFlag ? no : yes);
  return true;
}

bool StoreText(const std::string& pc, size_t width, uint8_t* at, std::string& why) {
  if (pc.size() > width) {
    why = std::to_string(pc.size()) + " characters, the field holds " + std::to_string(width);
    return false;
  }
  // The length byte goes first, then the characters: "ANN" becomes 3, 'A', 'N', 'N'. Bytes after
  // the text keep what they held.
  at[0] = static_cast<uint8_t>(pc.size());
  std::memcpy(at + 1, pc.data(), pc.size());
  return true;
}

// Works on a copy that goes back only when every line fits, so a refused body changes nothing. The
// record must be at least as long as a MessageRec.
bool StoreBody(const std::string& pc, std::vector<uint8_t>& record, std::string& why) {
  MessageRec rec;
  std::memcpy(&rec, record.data(), sizeof rec);
  int lines = 0;
  // An empty text makes no lines. The <= lets a final line break add an empty line: for "a\n" the
  // first pass ends with from = 2, equal to the size, so a second, empty line is stored and the
  // count is 2.
  for (size_t from = 0; !pc.empty() && from <= pc.size(); ++lines) {
    size_t end = std::min(pc.find('\n', from), pc.size());
    std::string line = pc.substr(from, end - from);
    // The count is tested before the store, which keeps the index inside TextLines.
    if (lines == MessageTextLines || line.size() > MessageLineWidth) {
      why = lines == MessageTextLines ? "more than 25 lines" : "a line of more than 80 characters";
      return false;
    }
    rec.TextLines[lines].Set(line);
    from = end + 1;
  }
  rec.TextLineCount = static_cast<int16_t>(lines);
  std::memcpy(record.data(), &rec, sizeof rec);
  return true;
}

}  // namespace

std::vector<uint8_t> NewRecord(RecordKind kind) {
  // The vector starts zeroed, which already is the whole of a new message.
  std::vector<uint8_t> record(static_cast<size_t>(RecordLengthOf(kind)));
  if (kind == RecordKind::kCallers) {
    CallerRec rec;
    NewCallerRec(rec);
    std::memcpy(record.data(), &rec, sizeof rec);
  }  // a new message is all zero bytes
  return record;
}

int FieldIndexOf(RecordKind kind, const std::string& column) {
  const std::vector<FieldName>& fields = FieldsOf(kind);
  std::string lower = column;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The column is compared as a member name first, then as a tag put through MemberName. A result
  // of -1 must not be passed on to StoreField, which uses the index unchecked.
  for (size_t i = 0; i < fields.size(); ++i)
    if (MemberName(fields[i].tag) == lower ||
        MemberName(fields[i].tag) == MemberName(lower.c_str()))
      return static_cast<int>(i);
  return -1;
}

size_t TextWidthOf(RecordKind kind, int field) {
  const FieldSlot* s = SlotOf(kind, FieldsOf(kind)[static_cast<size_t>(field)].tag);
  // The message body gives 0 too, as its limits are per line and not one width.
  return s->slot == Slot::kText ? s->width : 0;
}

bool StoreField(RecordKind kind, int field, const std::string& text, std::vector<uint8_t>& record,
                std::string& why) {
  const FieldSlot* s = SlotOf(kind, FieldsOf(kind)[static_cast<size_t>(field)].tag);
  uint8_t* at = record.data() + s->offset;
  if (s->slot == Slot::kFlag || s->slot == Slot::kHideFlag) return StoreFlag(*s, text, at, why);
  if (s->slot != Slot::kText && s->slot != Slot::kBody) return StoreNumber(*s, text, at, why);
  std::string pc, bad;
  // Conversion comes before the length checks, so widths count PC characters and not UTF-8 bytes:
  // "é" takes two bytes in UTF-8 but one in the record.
  if (!Utf8ToPc(text, pc, bad)) {
    why = bad + " is not in the PC character set";
    return false;
  }
  return s->slot == Slot::kBody ? StoreBody(pc, record, why) : StoreText(pc, s->width, at, why);
}

// Call this after the last StoreField, since a home phone stored later would not reach the other
// two. A phone of blanks alone counts as missing. Message records are left as they are.
void CompleteRecord(RecordKind kind, std::vector<uint8_t>& record) {
  if (kind != RecordKind::kCallers) return;
  CallerRec rec;
  std::memcpy(&rec, record.data(), sizeof rec);
  if (TrimBlanks(rec.WorkPhone.Get()).empty()) rec.WorkPhone.Set(rec.HomePhone.Get());
  if (TrimBlanks(rec.DataPhone.Get()).empty()) rec.DataPhone.Set(rec.HomePhone.Get());
  std::memcpy(record.data(), &rec, sizeof rec);
}

}  // namespace isamtool
