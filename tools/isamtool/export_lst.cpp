// The text lists, in the form the importers read back into the same
// records: callers as the caller list writer writes a block, messages as
// blocks of tag lines and a body behind its margin.
#include <algorithm>
#include <climits>
#include <cstring>

#include "common/caller_list_writer.h"
#include "common/message_rec.h"
#include "common/tag_line.h"
#include "platform/text_file.h"
#include "text/text_ops.h"
#include "tools/isamtool/export_writer.h"
#include "tools/isamtool/record_fields.h"

namespace isamtool {
namespace {

const char kBodyMargin[] = "      ";
// A margin that keeps a text line reading END-TEXT from ending the body.
const char kMarkedMargin[] = "|     ";
// The one 32-bit number whose decimal form is too long for the readers.
const char kMinInt32Text[] = "-$80000000";

std::string NumberText(int64_t n) {
  return n == INT32_MIN ? kMinInt32Text : NumToText(n, 0);
}

std::string ValueText(const FieldValue& v, const char* on, const char* off) {
  switch (v.kind) {
    case FieldKind::kText:
      return v.text;
    case FieldKind::kNumber:
      return NumberText(v.number);
    case FieldKind::kFlag:
      break;
  }
  return v.flag ? on : off;
}

class LstWriter : public ExportWriter {
 public:
  LstWriter(RecordKind kind) : kind_(kind) {}
  bool Open(const std::string& output, std::string& error);
  bool Finish(std::string& error) override;

 protected:
  void Line(const std::string& text) {
    out_.WriteLine(text);
    if (uint16_t code = out_.TakeError(); code != 0 && error_ == 0) error_ = code;
  }
  RecordKind kind_;
  platform::TextFile out_;
  uint16_t error_ = 0;
  int32_t blocks_ = 0;
};

bool LstWriter::Open(const std::string& output, std::string& error) {
  uint16_t code = IsStandardOutput(output) ? out_.OpenStandardOutput() : out_.Create(output);
  if (code == 0) return true;
  error = output + ": cannot be created (DOS error " + std::to_string(code) + ")";
  return false;
}

bool LstWriter::Finish(std::string& error) {
  uint16_t code = out_.Close();
  if (error_ == 0) error_ = code;
  if (error_ == 0) return true;
  error = "the list cannot be written (DOS error " + std::to_string(error_) + ")";
  return false;
}

class CallerLstWriter : public LstWriter {
 public:
  using LstWriter::LstWriter;
  void Record(int32_t, const std::vector<uint8_t>& bytes) override {
    std::vector<FieldValue> values = ValuesOf(kind_, bytes);
    CallerValues texts;
    for (size_t i = 0; i < texts.size() && i < values.size(); ++i)
      texts[i] = ValueText(values[i], "Y", "N");
    WriteCallerBlock(out_, ++blocks_, texts);
    if (uint16_t code = out_.TakeError(); code != 0 && error_ == 0) error_ = code;
  }
};

// A tag's value as the message reader gives it back: the reader strips
// the blanks around a value before it cuts it to its field, so a value
// that fills its field and ends in a blank gets one more character, which
// the cut drops again.
std::string KeepingTrailingBlank(const std::string& text, size_t width) {
  bool blanks = text.find_first_not_of(' ') == std::string::npos;
  if (text.size() == width && !blanks && text.back() == ' ') return text + ".";
  return text;
}

class MessageLstWriter : public LstWriter {
 public:
  using LstWriter::LstWriter;
  void Record(int32_t, const std::vector<uint8_t>& bytes) override;

 private:
  void Tag(const std::string& tag, const std::string& value) { Line(TagLine(tag, value)); }
  void Body(const std::vector<uint8_t>& bytes);
};

// The width of a message text field, 0 for the other tags.
size_t FieldWidth(const std::string& tag) {
  if (tag == "TO-NAME") return decltype(MessageRec::ToName)::kMax;
  if (tag == "FROM-NAME") return decltype(MessageRec::FromName)::kMax;
  if (tag == "SUBJECT") return decltype(MessageRec::Subject)::kMax;
  if (tag == "RECEIVED") return decltype(MessageRec::Received)::kMax;
  return 0;
}

void MessageLstWriter::Record(int32_t, const std::vector<uint8_t>& bytes) {
  std::vector<FieldValue> values = ValuesOf(kind_, bytes);
  const std::vector<FieldName>& fields = FieldsOf(kind_);
  Line("BEGIN-MESSAGE-" + NumToText(++blocks_, 0));
  for (size_t i = 0; i < fields.size() && i < values.size(); ++i) {
    std::string tag = fields[i].tag;
    if (tag == kTextTag) {
      Body(bytes);
      continue;
    }
    Tag(tag, KeepingTrailingBlank(ValueText(values[i], "Y", "N"), FieldWidth(tag)));
  }
  Line("END-MESSAGE");
  Line("");
}

// The body from the record itself: its line count tells an empty text
// from one empty line.
void MessageLstWriter::Body(const std::vector<uint8_t>& bytes) {
  MessageRec rec;
  std::memcpy(&rec, bytes.data(), sizeof rec);
  Line("BEGIN-TEXT");
  int lines = std::clamp<int>(rec.TextLineCount, 0, MessageTextLines);
  for (int i = 0; i < lines; ++i) {
    std::string line = rec.TextLines[i].Get();
    std::string body = kBodyMargin + line;
    if (TrimBlanks(body) == "END-TEXT") body = kMarkedMargin + line;
    Line(body);
  }
  Line("END-TEXT");
}

}  // namespace

std::unique_ptr<ExportWriter> MakeLstWriter(RecordKind kind, const std::string& output,
                                            std::string& error) {
  std::unique_ptr<LstWriter> w;
  if (kind == RecordKind::kCallers)
    w = std::make_unique<CallerLstWriter>(kind);
  else
    w = std::make_unique<MessageLstWriter>(kind);
  if (!w->Open(output, error)) return nullptr;
  return w;
}

}  // namespace isamtool
