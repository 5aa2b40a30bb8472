// JSON Lines: one object a record, members named after the tags, numbers
// as numbers and flags as true or false.
#include "tools/isamtool/export_options.h"
#include "tools/isamtool/export_writer.h"
#include "tools/isamtool/json_text.h"
#include "tools/isamtool/output_stream.h"
#include "tools/isamtool/record_fields.h"

namespace isamtool {
namespace {

class JsonWriter : public ExportWriter {
 public:
  JsonWriter(const FieldSelection& columns, std::unique_ptr<OutputStream> out)
      : columns_(columns), out_(std::move(out)) {
    for (const FieldName& f : columns_.Fields())
      members_.push_back("\"" + MemberName(f.tag) + "\":");
  }
  // The line is made in one buffer, kept from record to record.
  void Record(int32_t, const std::vector<uint8_t>& bytes) override {
    std::vector<FieldValue> values = columns_.Values(bytes);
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
  const FieldSelection& columns_;
  std::unique_ptr<OutputStream> out_;
  std::vector<std::string> members_;  // "name":
  std::string line_;
};

}  // namespace

std::unique_ptr<ExportWriter> MakeJsonWriter(const FieldSelection& columns,
                                             const std::string& output, std::string& error) {
  std::unique_ptr<OutputStream> out = OutputStream::Open(output, error);
  if (!out) return nullptr;
  return std::make_unique<JsonWriter>(columns, std::move(out));
}

}  // namespace isamtool
