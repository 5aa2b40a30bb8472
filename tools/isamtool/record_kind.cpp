/*
 * Recognises a fileblock by its layout and builds the key strings of its records. RecognisedKind
 * compares the record length and key definitions in the headers with those of each known kind, and
 * the other functions take that kind as their input. For an unknown kind they give neutral
 * results: length 0, no key shapes and an empty key.
 */
#include "tools/isamtool/record_kind.h"

#include <cstring>

#include "common/caller_rec.h"
#include "common/message_rec.h"

namespace isamtool {
namespace {

// KeyOf cuts a longer key to this length: of 34 characters the first 30 remain.
constexpr size_t kMaxKeyString = 30;

bool ShapesMatch(const FileblockFiles& files, const std::vector<KeyShape>& shapes) {
  // Checked first, because the loop indexes both lists with the same i.
  if (files.Keys().size() != shapes.size()) return false;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const KeyHeader& key = files.Keys()[i];
    // Definitions are compared by position, so the same keys in another order do not match.
    if (key.keyLength != shapes[i].length || key.duplicates != shapes[i].duplicates) return false;
  }
  return true;
}

}  // namespace

RecordKind RecognisedKind(const FileblockFiles& files) {
  for (RecordKind kind : {RecordKind::kCallers, RecordKind::kMessages}) {
    if (files.Data().recordLength == RecordLengthOf(kind) && ShapesMatch(files, KeyShapesOf(kind)))
      return kind;
  }
  return RecordKind::kUnknown;
}

const char* KindName(RecordKind kind) {
  switch (kind) {
    case RecordKind::kCallers:
      return "callers";
    case RecordKind::kMessages:
      return "messages";
    case RecordKind::kUnknown:
      break;
  }
  return "records of unknown layout";
}

int32_t RecordLengthOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::kCallers:
      return CallerRecSize;
    case RecordKind::kMessages:
      return MessageRecSize;
    case RecordKind::kUnknown:
      break;
  }
  return 0;
}

std::vector<KeyShape> KeyShapesOf(RecordKind kind) {
  std::vector<KeyShape> shapes;
  if (kind == RecordKind::kCallers) {
    for (const CallerKeyDesc& d : CallerKeyDescs)
      shapes.push_back({d.KeyLength, d.AllowDuplicates});
  } else if (kind == RecordKind::kMessages) {
    for (const MessageKeyDesc& d : MessageKeyDescs)
      shapes.push_back({d.KeyLength, d.AllowDuplicates});
  }
  return shapes;
}

std::string KeyOf(RecordKind kind, const std::vector<uint8_t>& record, int k) {
  std::string key;
  // A record whose size differs from the struct of its kind is not read at all: the key stays
  // empty, and no error is raised.
  if (kind == RecordKind::kCallers && record.size() == sizeof(CallerRec)) {
    CallerRec rec;
    std::memcpy(&rec, record.data(), sizeof rec);
    key = CallerKey(rec, static_cast<int16_t>(k));
  } else if (kind == RecordKind::kMessages && record.size() == sizeof(MessageRec)) {
    MessageRec rec;
    std::memcpy(&rec, record.data(), sizeof rec);
    key = MessageKey(rec, static_cast<int16_t>(k));
  }
  return key.substr(0, kMaxKeyString);
}

}  // namespace isamtool
