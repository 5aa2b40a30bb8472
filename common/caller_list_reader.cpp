/*
 * Turns the text blocks of a caller list into packed records. ReadCallerList looks for a block's
 * first line, ReadBlock fills a record with defaults and then applies the lines up to the end tag,
 * and Split takes a line apart into the tag and value that kTagRules maps to a field. Everything
 * is upper-cased on the way, so tags, flags, names and passwords all arrive in capitals.
 */
#include "common/caller_list_reader.h"

#include <cstddef>
#include <cstring>

#include "common/tag_rules.h"
#include "text/text_ops.h"

namespace {

// The length of kBeginTag without its terminator; the two must change together.
constexpr size_t kBeginLength = 12;
const char kBeginTag[] = "BEGIN-CALLER";
const char kEndTag[] = "END-CALLER";
constexpr int32_t kMaxWord = 65535;

template <size_t N, PString<N> CallerRec::*Field>
void Text(CallerRec& rec, const std::string& v) {
  (rec.*Field).Set(FitValue(v, N));
}

// Numbers go in by byte offset: the record is packed, so its fields may
// lie at any address.
template <typename T>
void Store(CallerRec& rec, size_t offset, T value) {
  // Writes sizeof value bytes with no check against the field, so T must have the field's exact
  // width or the neighbouring field is overwritten.
  std::memcpy(reinterpret_cast<char*>(&rec) + offset, &value, sizeof value);
}

template <size_t Offset>
void Hide(CallerRec& rec, const std::string& v) {
  // The list says "show" but the record says "hide", so the sense is turned round: "N" stores 1
  // and any other value 0. A block without the tag keeps the 1 from NewCallerRec.
  Store<uint8_t>(rec, Offset, v == "N");
}

template <size_t Offset>
void Flag(CallerRec& rec, const std::string& v) {
  Store<uint8_t>(rec, Offset, v == "Y");
}

template <size_t Offset, int16_t Unreadable>
void Int(CallerRec& rec, const std::string& v) {
  // Unreadable is the fallback for a bad number, not for a missing tag: a missing ALLOWEDMINS
  // leaves the 0 from NewCallerRec, not 60.
  Store<int16_t>(rec, Offset, IntOrDefault(v, Unreadable));
}

template <size_t Offset>
void Long(CallerRec& rec, const std::string& v) {
  Store<int32_t>(rec, Offset, LongOrDefault(v, 0));
}

// The date fields are words: a number outside 0 to 65535 counts as unreadable.
template <size_t Offset>
void Word(CallerRec& rec, const std::string& v) {
  // Read as 32 bits so that the range is checked before narrowing; a bare cast would turn 70000
  // into 4464.
  int32_t n = LongOrDefault(v, 0);
  Store<uint16_t>(rec, Offset, static_cast<uint16_t>(n >= 0 && n <= kMaxWord ? n : 0));
}

// Tags must be in capitals here, since Split upper-cases the line before the look-up.
const TagRule<CallerRec> kTagRules[] = {
    {"NAME", Text<25, &CallerRec::Name>},
    {"BUSINESS", Text<30, &CallerRec::Business>},
    {"ADDRESS", Text<25, &CallerRec::Address>},
    {"CITY", Text<25, &CallerRec::City>},
    {"STATE", Text<18, &CallerRec::State>},
    {"ZIP", Text<10, &CallerRec::Zip>},
    {"COUNTRY", Text<18, &CallerRec::Country>},
    {"SHOWADDRESS", Hide<offsetof(CallerRec, HideAddress)>},
    {"HOMEPHONE", Text<25, &CallerRec::HomePhone>},
    {"SHOWHOMEPHONE", Hide<offsetof(CallerRec, HideHomePhone)>},
    {"WORKPHONE", Text<25, &CallerRec::WorkPhone>},
    {"SHOWWORKPHONE", Hide<offsetof(CallerRec, HideWorkPhone)>},
    {"DATAPHONE", Text<25, &CallerRec::DataPhone>},
    {"SHOWDATAPHONE", Hide<offsetof(CallerRec, HideDataPhone)>},
    {"PASSWORD", Text<12, &CallerRec::Password>},
    {"SECURITY", Int<offsetof(CallerRec, Security), -1>},
    {"ALLOWEDMINS", Int<offsetof(CallerRec, AllowedMins), 60>},
    {"USEDMINS", Int<offsetof(CallerRec, UsedMins), 0>},
    {"UPLOADS", Int<offsetof(CallerRec, Uploads), 0>},
    {"DOWNLOADS", Int<offsetof(CallerRec, Downloads), 0>},
    {"LOGONS", Int<offsetof(CallerRec, Logons), 0>},
    {"BADLOGONS", Int<offsetof(CallerRec, BadLogons), 0>},
    {"LASTMSGREAD", Long<offsetof(CallerRec, LastMsgRead)>},
    {"USERFLAG", Long<offsetof(CallerRec, UserFlag)>},
    {"ANSI", Flag<offsetof(CallerRec, Ansi)>},
    {"EXPERT", Flag<offsetof(CallerRec, Expert)>},
    {"PROTOCOL", Int<offsetof(CallerRec, Protocol), 0>},
    {"DATEYEAR", Word<offsetof(CallerRec, DateYear)>},
    {"DATEMONTH", Word<offsetof(CallerRec, DateMonth)>},
    {"DATEDAY", Word<offsetof(CallerRec, DateDay)>},
    {"DATEHOUR", Word<offsetof(CallerRec, DateHour)>},
    {"DATEMIN", Word<offsetof(CallerRec, DateMin)>},
    {"DATESEC", Word<offsetof(CallerRec, DateSec)>},
    {"KEY", Long<offsetof(CallerRec, Key)>},
};

// A line taken apart into its upper-cased whole, its tag and its value.
struct TagLine {
  std::string text, tag, value;
};

TagLine Split(const std::string& line) {
  TagLine t;
  // For "   Name   [John Smith  ]" the tag becomes "NAME" and the value "JOHN SMITH".
  t.text = UpperCase80(line);
  if (!TrimBlanks(line).empty()) t.text = TrimBlanks(t.text);
  size_t open = t.text.find('[');
  if (open != std::string::npos) t.tag = TrimBlanks(t.text.substr(0, open));
  std::string v = open == std::string::npos ? t.text : t.text.substr(open + 1);
  size_t close = v.find(']');
  // The value ends at the first closing bracket; without one it is empty. A value of blanks only
  // keeps its blanks.
  v = close == std::string::npos ? std::string() : v.substr(0, close);
  if (!TrimBlanks(v).empty()) v = TrimBlanks(v);
  t.value = v;
  return t;
}

void ReadBlock(platform::TextFile& in, CallerRec& rec) {
  NewCallerRec(rec);
  for (;;) {
    TagLine line = Split(in.ReadLine());
    // The end is tested after the read, so the line that meets it is not applied, yet the record
    // filled so far is still stored. A BEGIN-CALLER line inside a block does not start a new one.
    if (in.Eof() || line.text == kEndTag) break;
    ApplyTagRule(kTagRules, rec, line.tag, line.value);
  }
  // Done after the loop because HOMEPHONE may follow the other phone tags. The hide flags are not
  // copied along.
  if (TrimBlanks(rec.WorkPhone.Get()).empty()) rec.WorkPhone.Set(rec.HomePhone.Get());
  if (TrimBlanks(rec.DataPhone.Get()).empty()) rec.DataPhone.Set(rec.HomePhone.Get());
}

}  // namespace

std::string FitValue(const std::string& text, size_t width) {
  // Cutting comes first, so a blank left at the cut is trimmed as well: "AB CD" at width 3 becomes
  // "AB " and then "AB".
  std::string cut = text.substr(0, width);
  return TrimBlanks(cut).empty() ? cut : TrimBlanks(cut);
}

void ReadCallerList(platform::TextFile& in, const CallerStore& store) {
  int32_t blocks = 0;
  while (!in.Eof()) {
    std::string t = TrimBlanks(UpperCase80(in.ReadLine()));
    // Only the start of the line is compared, so "BEGIN-CALLER-17" matches; its number is ignored
    // and blocks are counted here instead.
    if (t.compare(0, kBeginLength, kBeginTag) != 0) continue;
    ++blocks;
    CallerRec rec;
    ReadBlock(in, rec);
    store(rec, blocks);
  }
}
