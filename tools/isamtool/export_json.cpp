// JSON Lines: one object a record, members named after the tags, numbers
// as numbers and flags as true or false.
#include <nlohmann/json.hpp>

#include "tools/isamtool/export_options.h"
#include "tools/isamtool/export_writer.h"
#include "tools/isamtool/output_stream.h"
#include "tools/isamtool/record_fields.h"

namespace isamtool {
namespace {

class JsonWriter : public ExportWriter {
 public:
  JsonWriter(const FieldSelection& columns, std::unique_ptr<OutputStream> out)
      : columns_(columns), out_(std::move(out)) {}
  void Record(int32_t, const std::vector<uint8_t>& bytes) override {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    const std::vector<FieldName>& fields = columns_.Fields();
    std::vector<FieldValue> values = columns_.Values(bytes);
    for (size_t i = 0; i < fields.size() && i < values.size(); ++i) {
      const FieldValue& v = values[i];
      std::string name = MemberName(fields[i].tag);
      if (v.kind == FieldKind::kText)
        object[name] = PcToUtf8(v.text);
      else if (v.kind == FieldKind::kNumber)
        object[name] = v.number;
      else
        object[name] = v.flag;
    }
    out_->Stream() << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  bool Finish(std::string& error) override { return out_->Finish(error); }

 private:
  const FieldSelection& columns_;
  std::unique_ptr<OutputStream> out_;
};

}  // namespace

std::unique_ptr<ExportWriter> MakeJsonWriter(const FieldSelection& columns,
                                             const std::string& output, std::string& error) {
  std::unique_ptr<OutputStream> out = OutputStream::Open(output, error);
  if (!out) return nullptr;
  return std::make_unique<JsonWriter>(columns, std::move(out));
}

}  // namespace isamtool
