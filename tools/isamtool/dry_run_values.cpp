/*
 * Gathers the values of a list's blocks as written and compares them with the records made from
 * the same blocks. ReadBlockValues collects the tags and body sizes of each block;
 * ReportUnfitValues then sets one block's values against one record's bytes. The two are paired by
 * position alone, so the caller must pass element n - 1 for block n.
 */
#include "tools/isamtool/dry_run_values.h"

#include "common/message_rec.h"
#include "platform/text_file.h"
#include "text/text_ops.h"
#include "tools/isamtool/export_writer.h"
#include "tools/isamtool/field_store.h"
#include "tools/isamtool/record_fields.h"

namespace isamtool {
namespace {

constexpr size_t kBodyMargin = 6;

struct Markers {
  const char *begin, *end;
};
Markers MarkersOf(RecordKind kind) {
  return kind == RecordKind::kCallers ? Markers{"BEGIN-CALLER", "END-CALLER"}
                                      : Markers{"BEGIN-MESSAGE", "END-MESSAGE"};
}

// Tag and value as both readers split a normalised line: the tag before
// the first "[", the value up to the next "]", stripped unless all blanks.
bool SplitTag(const std::string& text, std::pair<std::string, std::string>& tag) {
  size_t open = text.find('[');
  if (open == std::string::npos) return false;
  size_t close = text.find(']', open + 1);
  // Without a "]" the value is empty, and ReportUnfitValues passes over it.
  std::string v = close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
  tag = {TrimBlanks(text.substr(0, open)), TrimBlanks(v).empty() ? v : TrimBlanks(v)};
  return true;
}

// Takes every line up to END-TEXT as body, so a bracket in the text makes no tag and an end marker
// there does not end the block.
void ReadBody(platform::TextFile& in, ListBlockValues& block) {
  while (!in.Eof()) {
    std::string line = in.ReadLine();
    if (TrimBlanks(line) == "END-TEXT") return;
    ++block.bodyLines;
    block.longestBodyLine = std::max(block.longestBodyLine, line.size());
  }
}

// A value that is no number yields the default given, so two different defaults tell it from a
// real 0: "X" gives 0 and 1, "0" gives 0 twice.
bool Readable(const std::string& v) {
  return LongOrDefault(v, 0) == LongOrDefault(v, 1);
}

}  // namespace

std::vector<ListBlockValues> ReadBlockValues(const std::string& list, RecordKind kind) {
  std::vector<ListBlockValues> blocks;
  platform::TextFile in;
  if (in.OpenRead(list) != 0) return blocks;
  Markers m = MarkersOf(kind);
  while (!in.Eof()) {
    std::string heading = TrimBlanks(UpperCase80(in.ReadLine()));
    // A heading needs only to start with the marker; the end marker must be the whole line.
    if (heading.compare(0, std::strlen(m.begin), m.begin) != 0) continue;
    ListBlockValues block;
    while (!in.Eof()) {
      std::string text = TrimBlanks(UpperCase80(in.ReadLine()));
      if (text == m.end) break;
      std::pair<std::string, std::string> tag;
      if (SplitTag(text, tag)) block.tags.push_back(tag);
      if (kind == RecordKind::kMessages && text == "BEGIN-TEXT") ReadBody(in, block);
    }
    // A block cut off by the end of the list is kept too, with what was read of it.
    blocks.push_back(block);
  }
  return blocks;
}

bool ReportUnfitValues(RecordKind kind, const ListBlockValues& values,
                       const std::vector<uint8_t>& record, int32_t block, std::ostream& out) {
  const std::vector<FieldName>& fields = FieldsOf(kind);
  std::vector<FieldValue> stored = ValuesOf(kind, record);
  bool any = false;
  auto unfit = [&](const std::string& what) {
    out << "block " << block << " cannot hold " << PcToUtf8(what) << '\n';
    any = true;
  };
  for (const auto& [tag, v] : values.tags) {
    for (size_t f = 0; f < fields.size(); ++f) {
      if (tag != fields[f].tag || TrimBlanks(v).empty()) continue;
      size_t width = TextWidthOf(kind, static_cast<int>(f));
      if (fields[f].kind == FieldKind::kText && v.size() > width)
        unfit(tag + " [" + v + "]: " + std::to_string(width) + " characters are stored");
      // Comparing with the stored number is not enough: "X" read with default 0 would match a
      // stored 0 and go unnamed.
      if (fields[f].kind == FieldKind::kNumber &&
          (!Readable(v) || LongOrDefault(v, 0) != stored[f].number))
        unfit(tag + " [" + v + "]: " + std::to_string(stored[f].number) + " is stored");
    }
  }
  if (values.bodyLines > MessageTextLines)
    unfit("a text of " + std::to_string(values.bodyLines) +
          " lines: " + std::to_string(MessageTextLines) + " are stored");
  if (values.longestBodyLine > kBodyMargin + MessageLineWidth)
    unfit("a text line of " + std::to_string(values.longestBodyLine - kBodyMargin) +
          " characters: " + std::to_string(MessageLineWidth) + " are stored");
  return any;
}

}  // namespace isamtool
