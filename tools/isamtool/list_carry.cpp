/*
 * Predicts which tags of one stored record would come back different after a trip through the text
 * list. The record is split into typed values, each value is put in the form the list writes, and
 * that form goes through the reader model of lst_round_trip; a tag is named when the outcome
 * differs from what is stored. Callers are judged as a whole set, because one field can fill
 * another on loading. Messages are judged tag by tag, and their body line by line from the raw
 * record.
 */
#include "tools/isamtool/list_carry.h"

#include <climits>
#include <cstring>

#include "common/caller_list_writer.h"
#include "common/message_rec.h"
#include "text/text_ops.h"
#include "tools/isamtool/lst_round_trip.h"
#include "tools/isamtool/record_fields.h"

namespace isamtool {
namespace {

const char kBodyMargin[] = "      ";
// The one 32-bit number the list writes in hexadecimal: its decimal form
// is too long for the readers.
const char kMinInt32Text[] = "-$80000000";

std::string Written(const FieldValue& v) {
  if (v.kind == FieldKind::kText) return ListSafe(v.text);
  if (v.kind == FieldKind::kFlag) return v.flag ? "Y" : "N";
  return v.number == INT32_MIN ? kMinInt32Text : NumToText(v.number, 0);
}

// The message writer lengthens a value that fills its field and ends in a
// blank by one character, which the reader's cut drops again.
std::string MessageWritten(const FieldValue& v, size_t width) {
  // With width 3, "AB " is written as "AB .": the dot shields the blank from the reader's
  // stripping, and the cut to 3 gives "AB " again.
  std::string text = Written(v);
  // Also true for an empty text, so back() is not reached on one.
  bool blanks = text.find_first_not_of(' ') == std::string::npos;
  if (v.kind == FieldKind::kText && text.size() == width && !blanks && text.back() == ' ')
    return text + ".";
  return text;
}

size_t MessageWidth(const std::string& tag) {
  if (tag == "TO-NAME") return decltype(MessageRec::ToName)::kMax;
  if (tag == "FROM-NAME") return decltype(MessageRec::FromName)::kMax;
  if (tag == "SUBJECT") return decltype(MessageRec::Subject)::kMax;
  if (tag == "RECEIVED") return decltype(MessageRec::Received)::kMax;
  // Any other tag gets 0, which tells the reader model not to cut the value.
  return 0;
}

bool BodyCarried(const std::vector<uint8_t>& record) {
  MessageRec rec;
  std::memcpy(&rec, record.data(), sizeof rec);
  // The count bounds the index into TextLines, so it is checked first; a count out of range means
  // the body is not carried.
  if (rec.TextLineCount < 0 || rec.TextLineCount > MessageTextLines) return false;
  for (int i = 0; i < rec.TextLineCount; ++i) {
    std::string line = rec.TextLines[i].Get();
    if (BodyLineLoadsAs(kBodyMargin + ListSafe(line), MessageLineWidth) != line) return false;
  }
  return true;
}

std::vector<std::string> MessageTagsChanged(const std::vector<uint8_t>& record) {
  const std::vector<FieldName>& fields = FieldsOf(RecordKind::kMessages);
  std::vector<FieldValue> values = ValuesOf(RecordKind::kMessages, record);
  std::vector<std::string> changed;
  for (size_t i = 0; i < fields.size() && i < values.size(); ++i) {
    const std::string tag = fields[i].tag;
    const FieldValue& v = values[i];
    std::string written = MessageWritten(v, MessageWidth(tag));
    // The body is compared from the record itself, not from its written value; a flag always
    // counts as carried.
    bool same = tag == kTextTag ? BodyCarried(record)
                : v.kind == FieldKind::kText
                    ? MessageTagLoadsAs(tag, written, MessageWidth(tag)) == v.text
                : v.kind == FieldKind::kNumber ? MessageNumberLoadsAs(tag, written) == v.number
                                               : true;
    if (!same) changed.push_back(tag);
  }
  return changed;
}

}  // namespace

std::vector<std::string> TagsTheListChanges(RecordKind kind, const std::vector<uint8_t>& record) {
  if (kind == RecordKind::kMessages) return MessageTagsChanged(record);
  std::vector<FieldValue> values = ValuesOf(kind, record);
  CallerValues written;
  for (size_t i = 0; i < written.size() && i < values.size(); ++i) written[i] = Written(values[i]);
  return CallerTagsLost(values, written);
}

}  // namespace isamtool
