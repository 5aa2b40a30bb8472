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
#include "tools/isamtool/lst_round_trip.h"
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
  LstWriter(RecordKind kind, std::ostream& err) : kind_(kind), err_(err) {}
  bool Open(const std::string& output, std::string& error);
  bool Finish(std::string& error) override;
  int64_t Inexact() const override { return inexact_; }

 protected:
  void Line(const std::string& text) {
    out_.WriteLine(text);
    Keep(out_.TakeError());
  }
  void Keep(uint16_t code) {
    if (code != 0 && error_ == 0) error_ = code;
  }
  // Names a value that the list does not carry as it is stored.
  void Lost(int32_t record, const std::string& tag) {
    ++inexact_;
    err_ << "isamtool export: record " << record << " " << tag
         << ": the list cannot carry its value as it is stored\n";
  }
  RecordKind kind_;
  std::ostream& err_;
  platform::TextFile out_;
  uint16_t error_ = 0;
  int32_t blocks_ = 0;
  int64_t inexact_ = 0;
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
  void Record(int32_t n, const std::vector<uint8_t>& bytes) override {
    std::vector<FieldValue> values = ValuesOf(kind_, bytes);
    CallerValues texts;
    for (size_t i = 0; i < texts.size() && i < values.size(); ++i)
      texts[i] = ListSafe(ValueText(values[i], "Y", "N"));
    for (const std::string& tag : CallerTagsLost(values, texts)) Lost(n, tag);
    Keep(WriteCallerBlock(out_, ++blocks_, texts));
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
  void Record(int32_t n, const std::vector<uint8_t>& bytes) override;

 private:
  void Tag(int32_t n, const std::string& tag, const FieldValue& v);
  void Body(int32_t n, const std::vector<uint8_t>& bytes);
};

// The width of a message text field, 0 for the other tags.
size_t FieldWidth(const std::string& tag) {
  if (tag == "TO-NAME") return decltype(MessageRec::ToName)::kMax;
  if (tag == "FROM-NAME") return decltype(MessageRec::FromName)::kMax;
  if (tag == "SUBJECT") return decltype(MessageRec::Subject)::kMax;
  if (tag == "RECEIVED") return decltype(MessageRec::Received)::kMax;
  return 0;
}

void MessageLstWriter::Record(int32_t n, const std::vector<uint8_t>& bytes) {
  std::vector<FieldValue> values = ValuesOf(kind_, bytes);
  const std::vector<FieldName>& fields = FieldsOf(kind_);
  Line("BEGIN-MESSAGE-" + NumToText(++blocks_, 0));
  for (size_t i = 0; i < fields.size() && i < values.size(); ++i) {
    if (fields[i].tag == std::string(kTextTag)) {
      Body(n, bytes);
    } else {
      Tag(n, fields[i].tag, values[i]);
    }
  }
  Line("END-MESSAGE");
  Line("");
}

void MessageLstWriter::Tag(int32_t n, const std::string& tag, const FieldValue& v) {
  size_t width = FieldWidth(tag);
  std::string written = ValueText(v, "Y", "N");
  if (v.kind == FieldKind::kText) written = KeepingTrailingBlank(ListSafe(written), width);
  bool same = v.kind == FieldKind::kText     ? MessageTagLoadsAs(tag, written, width) == v.text
              : v.kind == FieldKind::kNumber ? MessageNumberLoadsAs(tag, written) == v.number
                                             : true;  // Y and N come back as they went
  if (!same) Lost(n, tag);
  Line(TagLine(tag, written));
}

// The body from the record itself: its line count tells an empty text
// from one empty line.
void MessageLstWriter::Body(int32_t n, const std::vector<uint8_t>& bytes) {
  MessageRec rec;
  std::memcpy(&rec, bytes.data(), sizeof rec);
  Line("BEGIN-TEXT");
  int lines = std::clamp<int>(rec.TextLineCount, 0, MessageTextLines);
  bool same = lines == rec.TextLineCount;
  for (int i = 0; i < lines; ++i) {
    std::string line = rec.TextLines[i].Get();
    std::string body = kBodyMargin + ListSafe(line);
    if (TrimBlanks(body) == "END-TEXT") body = kMarkedMargin + ListSafe(line);
    same = same && BodyLineLoadsAs(body, MessageLineWidth) == line;
    Line(body);
  }
  if (!same) Lost(n, kTextTag);
  Line("END-TEXT");
}

}  // namespace

std::unique_ptr<ExportWriter> MakeLstWriter(RecordKind kind, const std::string& output,
                                            std::ostream& err, std::string& error) {
  std::unique_ptr<LstWriter> w;
  if (kind == RecordKind::kCallers)
    w = std::make_unique<CallerLstWriter>(kind, err);
  else
    w = std::make_unique<MessageLstWriter>(kind, err);
  if (!w->Open(output, error)) return nullptr;
  return w;
}

}  // namespace isamtool
