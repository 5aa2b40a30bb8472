/*
 * Models how the importers read a list back, working on single lines in memory. For a caller,
 * every value is put into a tag line, cut out of its brackets again and fitted to its width; the
 * phone fallback follows, and only then is each result compared with the stored value according to
 * its kind. The message functions model one tag or one body line at a time and leave the
 * comparison to their caller.
 */
#include "tools/isamtool/lst_round_trip.h"

#include <cstring>

#include "common/caller_list_reader.h"
#include "common/tag_line.h"
#include "text/text_ops.h"

namespace isamtool {
namespace {

constexpr char kCtrlZ = 0x1A;
constexpr int64_t kMaxWord = 65535;
constexpr int64_t kMinInt16 = -32768;
constexpr int64_t kMaxInt16 = 32767;
constexpr size_t kBodyMargin = 6;

// The caller fields of 16 bits and the value an unreadable number gives.
struct IntTag {
  const char* tag;
  int16_t unreadable;
};
const IntTag kCallerInts[] = {{"SECURITY", -1}, {"ALLOWEDMINS", 60}, {"USEDMINS", 0},
                              {"UPLOADS", 0},   {"DOWNLOADS", 0},    {"LOGONS", 0},
                              {"BADLOGONS", 0}, {"PROTOCOL", 0}};

bool IsDateTag(const std::string& tag) {
  return tag.compare(0, 4, "DATE") == 0;
}

bool AllBlanks(const std::string& text) {
  return TrimBlanks(text).empty();
}

std::string StripValue(const std::string& text) {
  // A text of blanks only keeps its length instead of becoming empty.
  return AllBlanks(text) ? text : TrimBlanks(text);
}

int64_t WordOf(const std::string& text) {
  int32_t n = LongOrDefault(text, 0);
  // Numbers outside 0 to 65535 load as 0: 65535 stays, 65536 and -1 do not.
  return n >= 0 && n <= kMaxWord ? n : 0;
}

// The caller reader's value of a tag line: between "[" and the first "]"
// of the upper-cased line, stripped, cut to the width and stripped again.
std::string CallerValueLoadsAs(const std::string& tag, const std::string& written, size_t width) {
  std::string text = TrimBlanks(UpperCase80(TagLine(tag, PadRight(written, width))));
  size_t open = text.find('[');
  // Without a "[" the whole line is searched for the end of the value; without a "]" the value is
  // empty.
  std::string v = open == std::string::npos ? text : text.substr(open + 1);
  size_t close = v.find(']');
  v = close == std::string::npos ? std::string() : v.substr(0, close);
  return FitValue(StripValue(v), width);
}

int64_t CallerNumberLoadsAs(const std::string& tag, const std::string& value) {
  // The fallback depends on the tag: an unreadable SECURITY loads as -1, an unreadable ALLOWEDMINS
  // as 60.
  for (const IntTag& t : kCallerInts)
    if (tag == t.tag) return IntOrDefault(value, t.unreadable);
  return IsDateTag(tag) ? WordOf(value) : LongOrDefault(value, 0);
}

// Empty and all blanks are the same value: the list writes both as blanks.
bool SameText(const std::string& a, const std::string& b) {
  return a == b || (AllBlanks(a) && AllBlanks(b));
}

}  // namespace

std::string ListSafe(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == kCtrlZ) c = ' ';
  return out;
}

std::vector<std::string> CallerTagsLost(const std::vector<FieldValue>& stored,
                                        const CallerValues& written) {
  CallerValues loaded;
  for (int i = 0; i < CallerTagCount; ++i)
    loaded[i] = CallerValueLoadsAs(CallerTags[i].Name, written[i], CallerTags[i].Width);
  // A caller without a work or data phone gets the home phone.
  auto at = [](const char* tag) {
    for (int i = 0; i < CallerTagCount; ++i)
      if (std::strcmp(CallerTags[i].Name, tag) == 0) return i;
    return 0;
  };
  // This needs all values loaded and must precede the comparison: a blank WORKPHONE beside a
  // filled HOMEPHONE loads as the home number and is therefore reported as lost.
  for (const char* phone : {"WORKPHONE", "DATAPHONE"})
    if (AllBlanks(loaded[at(phone)])) loaded[at(phone)] = loaded[at("HOMEPHONE")];
  std::vector<std::string> lost;
  for (size_t i = 0; i < stored.size() && i < loaded.size(); ++i) {
    const FieldValue& v = stored[i];
    const std::string tag = CallerTags[i].Name;
    bool same = v.kind == FieldKind::kText     ? SameText(v.text, loaded[i])
                : v.kind == FieldKind::kNumber ? CallerNumberLoadsAs(tag, loaded[i]) == v.number
                                               : true;  // Y and N come back as they went
    if (!same) lost.push_back(tag);
  }
  return lost;
}

std::string MessageTagLoadsAs(const std::string& tag, const std::string& written, size_t width) {
  std::string text = TrimBlanks(UpperCase80(TagLine(tag, written)));
  size_t open = text.find('[');
  // When there is no "[", open + 1 wraps round to 0, so the search and the cut below both start at
  // the beginning of the line.
  size_t close = text.find(']', open + 1);
  if (close == std::string::npos) return "";
  std::string v = StripValue(text.substr(open + 1, close - open - 1));
  if (width > 0) v = v.substr(0, width);
  // The cut can leave a blank at the end, and only TO-NAME is stripped again: "AB ." cut to 3
  // loads as "AB " for SUBJECT but as "AB" for TO-NAME.
  return tag == "TO-NAME" ? StripValue(v) : v;
}

int64_t MessageNumberLoadsAs(const std::string& tag, const std::string& written) {
  std::string v = MessageTagLoadsAs(tag, written, 0);
  if (IsDateTag(tag)) return WordOf(v);
  int32_t n = LongOrDefault(TrimBlanks(v), 0);
  // A number the field does not accept becomes 0, such as a MSGNBR of -5 or a CONFERLVL of 40000.
  if (tag == "MSGNBR") return n > 0 ? n : 0;
  if (tag == "CONFERLVL") return n >= kMinInt16 && n <= kMaxInt16 ? n : 0;
  return n;
}

std::string BodyLineLoadsAs(const std::string& written, size_t width) {
  // The margin is dropped by position, whatever it holds; a line no longer than the margin loads
  // as empty.
  std::string text = written.size() > kBodyMargin ? written.substr(kBodyMargin) : std::string();
  return text.substr(0, width);
}

}  // namespace isamtool
