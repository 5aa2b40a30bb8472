// JSON Lines: one object a record, members named after the tags, numbers
// as numbers and flags as true or false.
#include "tools/isamtool/export_writer.h"
#include "tools/isamtool/json_text.h"
#include "tools/isamtool/output_stream.h"
#include "tools/isamtool/record_fields.h"

namespace isamtool {
namespace {

class JsonWriter : public ExportWriter {
 public:
  JsonWriter(RecordKind kind, std::unique_ptr<OutputStream> out)
      : kind_(kind), out_(std::move(out)) {
    for (const FieldName& f : FieldsOf(kind_)) members_.push_back("\"" + MemberName(f.tag) + "\":");
  }
  // The line is made in one buffer, kept from record to record.
  void Record(int32_t, const std::vector<uint8_t>& bytes) override {
    std::vector<FieldValue> values = ValuesOf(kind_, bytes);
    line_.assign(1, '{');
    for (size_t i = 0; i < members_.size() && i < values.size(); ++i) {
      const FieldValue& v = values[i];
      if (i > 0) line_ += ',';
      line_ += members_[i];
      if (v.kind == FieldKind::kText)
        AppendJsonString(line_, v.text);
      else if (v.kind == FieldKind::kNumber)
        line_ += std::to_string(v.number);
      else
        line_ += v.flag ? "true" : "false";
    }
    line_ += "}\n";
    out_->Stream().write(line_.data(), static_cast<std::streamsize>(line_.size()));
  }
  bool Finish(std::string& error) override { return out_->Finish(error); }

 private:
  RecordKind kind_;
  std::unique_ptr<OutputStream> out_;
  std::vector<std::string> members_;  // "name":
  std::string line_;
};

}  // namespace

std::unique_ptr<ExportWriter> MakeJsonWriter(RecordKind kind, const std::string& output,
                                             std::string& error) {
  std::unique_ptr<OutputStream> out = OutputStream::Open(output, error);
  if (!out) return nullptr;
  return std::make_unique<JsonWriter>(kind, std::move(out));
}

}  // namespace isamtool
