#include "common/message_list_reader.h"

#include "common/tag_rules.h"
#include "text/text_ops.h"

namespace {

const char kBeginTag[] = "BEGIN-MESSAGE";
constexpr size_t kBeginLength = sizeof kBeginTag - 1;
const char kEndTag[] = "END-MESSAGE";
const char kTextStart[] = "BEGIN-TEXT";
const char kTextEnd[] = "END-TEXT";

// A body line's first characters are a margin; the next 80 are the text.
constexpr size_t kBodyMargin = 6;

constexpr int32_t kMaxWord = 65535;
constexpr int32_t kMinInt16 = -32768;
constexpr int32_t kMaxInt16 = 32767;

// Without its outer blanks, unless it is all blanks: then it stays as it is.
std::string StripValue(const std::string& text) {
  std::string trimmed = TrimBlanks(text);
  return trimmed.empty() ? text : trimmed;
}

int32_t Number(const std::string& value) {
  return LongOrDefault(value, 0);
}

// A number that does not fit the 16-bit unsigned date fields reads as 0.
uint16_t DateNumber(const std::string& value) {
  int32_t n = Number(value);
  return static_cast<uint16_t>(n >= 0 && n <= kMaxWord ? n : 0);
}

// Only a number above 0 counts, so a later 0 or a bad value keeps an earlier
// number of the block.
void MsgNbr(MessageRec& rec, const std::string& v) {
  int32_t n = Number(TrimBlanks(v));
  if (n > 0) rec.MsgNbr = n;
}

void ConferLvl(MessageRec& rec, const std::string& v) {
  int32_t n = Number(v);
  rec.ConferLvl = static_cast<int16_t>(n >= kMinInt16 && n <= kMaxInt16 ? n : 0);
}

// DATESTR is MM-DD-YYYY HH:MM:SS taken by character position; the separators
// are not looked at, and a piece past the end of the value reads as 0.
struct DatePiece {
  size_t first;  // from 1
  size_t count;
  void (*store)(MessageRec& rec, uint16_t n);
};

// The fields of the packed record are written by name: a store through a
// member pointer would take the field as naturally aligned.
const DatePiece kDatePieces[] = {
    {1, 2, [](MessageRec& r, uint16_t n) { r.DateMonth = n; }},
    {4, 2, [](MessageRec& r, uint16_t n) { r.DateDay = n; }},
    {7, 4, [](MessageRec& r, uint16_t n) { r.DateYear = n; }},
    {12, 2, [](MessageRec& r, uint16_t n) { r.DateHour = n; }},
    {15, 2, [](MessageRec& r, uint16_t n) { r.DateMin = n; }},
    {18, 2, [](MessageRec& r, uint16_t n) { r.DateSec = n; }},
};

void DateStr(MessageRec& rec, const std::string& v) {
  for (const DatePiece& p : kDatePieces) {
    std::string piece = p.first <= v.size() ? v.substr(p.first - 1, p.count) : std::string();
    p.store(rec, DateNumber(piece));
  }
}

// In the order the tags are tested. Texts are cut to their field's width by
// Set; the flags are true for "Y" only.
const TagRule<MessageRec> kTagRules[] = {
    {"MSGNBR", MsgNbr},
    {"TO-NAME", [](MessageRec& r, const std::string& v) { r.ToName.Set(v); }},
    {"FROM-NAME", [](MessageRec& r, const std::string& v) { r.FromName.Set(v); }},
    {"SUBJECT", [](MessageRec& r, const std::string& v) { r.Subject.Set(v); }},
    {"PRIVATE", [](MessageRec& r, const std::string& v) { r.Private = v == "Y"; }},
    {"RECEIVED", [](MessageRec& r, const std::string& v) { r.Received.Set(v); }},
    {"THREAD", [](MessageRec& r, const std::string& v) { r.Thread = Number(v); }},
    {"CHILD", [](MessageRec& r, const std::string& v) { r.Child = Number(v); }},
    {"CONFERLVL", ConferLvl},
    {"DELETED", [](MessageRec& r, const std::string& v) { r.Deleted = v == "Y"; }},
    {"DATEYEAR", [](MessageRec& r, const std::string& v) { r.DateYear = DateNumber(v); }},
    {"DATEMONTH", [](MessageRec& r, const std::string& v) { r.DateMonth = DateNumber(v); }},
    {"DATEDAY", [](MessageRec& r, const std::string& v) { r.DateDay = DateNumber(v); }},
    {"DATEHOUR", [](MessageRec& r, const std::string& v) { r.DateHour = DateNumber(v); }},
    {"DATEMIN", [](MessageRec& r, const std::string& v) { r.DateMin = DateNumber(v); }},
    {"DATESEC", [](MessageRec& r, const std::string& v) { r.DateSec = DateNumber(v); }},
    {"DATESTR", DateStr},
};

// A line inside a block, normalised and taken apart into tag and value.
struct TagLine {
  std::string text, tag, value;
};

std::string Normalise(const std::string& line) {
  return TrimBlanks(UpperCase80(line));
}

TagLine Split(const std::string& line) {
  TagLine t;
  t.text = Normalise(line);
  size_t open = t.text.find('[');
  if (open == std::string::npos) return t;
  t.tag = TrimBlanks(t.text.substr(0, open));
  size_t close = t.text.find(']', open + 1);
  if (close != std::string::npos) t.value = StripValue(t.text.substr(open + 1, close - open - 1));
  return t;
}

// Body lines as they stand in the file, up to the END-TEXT line, which is
// consumed; `count` is the number of lines the block holds so far.
void ReadBody(platform::TextFile& in, MessageRec& rec, int& count) {
  while (!in.Eof()) {
    std::string line = in.ReadLine();
    if (TrimBlanks(line) == kTextEnd) return;
    if (count == MessageTextLines) continue;
    std::string text = line.size() > kBodyMargin ? line.substr(kBodyMargin) : std::string();
    rec.TextLines[count++].Set(text);  // cut to the line width
  }
}

void ReadBlock(platform::TextFile& in, MessageRec& rec) {
  ClearMessageRec(rec);
  int bodyLines = 0;
  while (!in.Eof()) {
    TagLine line = Split(in.ReadLine());
    if (line.text == kEndTag) break;
    ApplyTagRule(kTagRules, rec, line.tag, line.value);
    if (line.text == kTextStart) ReadBody(in, rec, bodyLines);
  }
  rec.TextLineCount = static_cast<int16_t>(bodyLines);
  // Only the addressee is stripped again: the cut to 25 characters may have
  // left a blank at its end, which FromName and Subject keep.
  rec.ToName.Set(StripValue(rec.ToName.Get()));
}

}  // namespace

void ReadMessageList(platform::TextFile& in, const MessageStore& store) {
  int32_t blocks = 0;
  while (!in.Eof()) {
    std::string heading = Normalise(in.ReadLine());
    if (heading.compare(0, kBeginLength, kBeginTag) != 0) continue;
    ++blocks;
    MessageRec rec;
    ReadBlock(in, rec);
    store(rec, heading, blocks);
  }
}
