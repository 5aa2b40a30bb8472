/*
 * Turns the raw bytes of a caller or message record into a list of typed values. FieldsOf gives
 * the names and kinds, ValuesOf the values, and the two are matched by position alone. A field
 * added, removed or moved in one list must therefore change at the same place in the other.
 */
#include "tools/isamtool/record_fields.h"

#include <algorithm>
#include <cstring>

#include "common/caller_rec.h"
#include "common/message_rec.h"

namespace isamtool {
namespace {

FieldValue Text(const std::string& text) {
  return {FieldKind::kText, text};
}
FieldValue Number(int64_t n) {
  return {FieldKind::kNumber, "", n};
}
FieldValue Flag(bool on) {
  return {FieldKind::kFlag, "", 0, on};
}

constexpr FieldKind T = FieldKind::kText;
constexpr FieldKind N = FieldKind::kNumber;
constexpr FieldKind F = FieldKind::kFlag;

const std::vector<FieldName> kCallerFields = {
    {"NAME", T},        {"BUSINESS", T},      {"ADDRESS", T},     {"CITY", T},
    {"STATE", T},       {"ZIP", T},           {"COUNTRY", T},     {"SHOWADDRESS", F},
    {"HOMEPHONE", T},   {"SHOWHOMEPHONE", F}, {"WORKPHONE", T},   {"SHOWWORKPHONE", F},
    {"DATAPHONE", T},   {"SHOWDATAPHONE", F}, {"PASSWORD", T},    {"SECURITY", N},
    {"ALLOWEDMINS", N}, {"USEDMINS", N},      {"UPLOADS", N},     {"DOWNLOADS", N},
    {"LOGONS", N},      {"BADLOGONS", N},     {"LASTMSGREAD", N}, {"USERFLAG", N},
    {"ANSI", F},        {"EXPERT", F},        {"PROTOCOL", N},    {"DATEYEAR", N},
    {"DATEMONTH", N},   {"DATEDAY", N},       {"DATEHOUR", N},    {"DATEMIN", N},
    {"DATESEC", N},     {"KEY", N},
};

// TEXT comes last, matching the JoinedText value that MessageValues puts after the date fields.
const std::vector<FieldName> kMessageFields = {
    {"MSGNBR", N},   {"TO-NAME", T},   {"FROM-NAME", T}, {"SUBJECT", T},   {"PRIVATE", F},
    {"RECEIVED", T}, {"THREAD", N},    {"CHILD", N},     {"CONFERLVL", N}, {"DELETED", F},
    {"DATEYEAR", N}, {"DATEMONTH", N}, {"DATEDAY", N},   {"DATEHOUR", N},  {"DATEMIN", N},
    {"DATESEC", N},  {kTextTag, T},
};

// The record stores Hide flags while the tags say SHOW, so those four are negated: a HideAddress
// of 0 gives SHOWADDRESS true. For Ansi and Expert, anything but 0 counts as true.
std::vector<FieldValue> CallerValues(const CallerRec& r) {
  return {Text(r.Name.Get()),      Text(r.Business.Get()),
          Text(r.Address.Get()),   Text(r.City.Get()),
          Text(r.State.Get()),     Text(r.Zip.Get()),
          Text(r.Country.Get()),   Flag(!r.HideAddress),
          Text(r.HomePhone.Get()), Flag(!r.HideHomePhone),
          Text(r.WorkPhone.Get()), Flag(!r.HideWorkPhone),
          Text(r.DataPhone.Get()), Flag(!r.HideDataPhone),
          Text(r.Password.Get()),  Number(r.Security),
          Number(r.AllowedMins),   Number(r.UsedMins),
          Number(r.Uploads),       Number(r.Downloads),
          Number(r.Logons),        Number(r.BadLogons),
          Number(r.LastMsgRead),   Number(r.UserFlag),
          Flag(r.Ansi != 0),       Flag(r.Expert != 0),
          Number(r.Protocol),      Number(r.DateYear),
          Number(r.DateMonth),     Number(r.DateDay),
          Number(r.DateHour),      Number(r.DateMin),
          Number(r.DateSec),       Number(r.Key)};
}

// The stored count is held between 0 and MessageTextLines, so that a damaged record cannot send
// the loop beyond that. The line feed goes between lines only: two lines "a" and "b" give three
// bytes, an empty line in the middle is kept, and a count of 0 gives an empty string.
std::string JoinedText(const MessageRec& r) {
  int lines = std::clamp<int>(r.TextLineCount, 0, MessageTextLines);
  std::string text;
  for (int i = 0; i < lines; ++i) {
    if (i > 0) text += '\n';
    text += r.TextLines[i].Get();
  }
  return text;
}

std::vector<FieldValue> MessageValues(const MessageRec& r) {
  return {Number(r.MsgNbr),      Text(r.ToName.Get()), Text(r.FromName.Get()),
          Text(r.Subject.Get()), Flag(r.Private != 0), Text(r.Received.Get()),
          Number(r.Thread),      Number(r.Child),      Number(r.ConferLvl),
          Flag(r.Deleted != 0),  Number(r.DateYear),   Number(r.DateMonth),
          Number(r.DateDay),     Number(r.DateHour),   Number(r.DateMin),
          Number(r.DateSec),     Text(JoinedText(r))};
}

}  // namespace

const std::vector<FieldName>& FieldsOf(RecordKind kind) {
  // Static, because the function returns a reference that must stay valid after the call.
  static const std::vector<FieldName> kNone;
  if (kind == RecordKind::kCallers) return kCallerFields;
  if (kind == RecordKind::kMessages) return kMessageFields;
  return kNone;
}

std::vector<FieldValue> ValuesOf(RecordKind kind, const std::vector<uint8_t>& record) {
  // The size must match exactly, since the copy reads sizeof(CallerRec) bytes. A record of another
  // size, or of unknown kind, falls through to an empty list, so a caller cannot assume as many
  // values as FieldsOf has names.
  if (kind == RecordKind::kCallers && record.size() == sizeof(CallerRec)) {
    CallerRec r;
    std::memcpy(&r, record.data(), sizeof r);
    return CallerValues(r);
  }
  if (kind == RecordKind::kMessages && record.size() == sizeof(MessageRec)) {
    MessageRec r;
    std::memcpy(&r, record.data(), sizeof r);
    return MessageValues(r);
  }
  return {};
}

std::string MemberName(const char* tag) {
  std::string name;
  for (const char* c = tag; *c != '\0'; ++c) {
    if (*c == '-') {
      name += '_';
    } else {
      // Works on ASCII codes and so ignores the locale: 'T' is 84, and 84 - 65 + 97 is 116, 't'.
      // Digits and other characters pass unchanged.
      name += (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
    }
  }
  return name;
}

}  // namespace isamtool
