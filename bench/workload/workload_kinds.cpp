/*
 * Describes the caller and message workloads in one common form, so that the benchmarks can run
 * either without knowing its record type. FindWorkloadKind picks a description; its read function
 * parses a list, stamps the records and passes them on as untyped pointers, which its key function
 * casts back. The reader and key function of one kind therefore belong together.
 */
#include "bench/workload/workload_kinds.h"

#include "common/caller_list_reader.h"
#include "common/caller_rec.h"
#include "common/message_list_reader.h"
#include "common/message_rec.h"
#include "platform/text_file.h"

namespace {

std::string CallerKeyOf(const void* record, int16_t k) {
  return CallerKey(*static_cast<const CallerRec*>(record), k);
}
std::string MessageKeyOf(const void* record, int16_t k) {
  return MessageKey(*static_cast<const MessageRec*>(record), k);
}

bool ReadCallers(const std::string& list, const std::function<void(const void*)>& store) {
  platform::TextFile in;
  if (in.OpenRead(list) != 0) return false;
  ReadCallerList(in, [&](CallerRec& rec, int32_t) {
    StampStored(rec);
    // rec is a local of the reader's loop, so the pointer holds only during this call.
    store(&rec);
  });
  return true;
}

bool ReadMessages(const std::string& list, const std::function<void(const void*)>& store) {
  platform::TextFile in;
  if (in.OpenRead(list) != 0) return false;
  ReadMessageList(in, [&](MessageRec& rec, const std::string&, int32_t) {
    StampMessageRec(rec);
    store(&rec);
  });
  return true;
}

template <typename Desc, size_t n>
std::vector<IsamKeyDef> Defs(const Desc (&descs)[n]) {
  // Entry 0 describes key 1; entries from n on stay zero.
  std::vector<IsamKeyDef> defs(100, IsamKeyDef{0, 0});
  for (size_t i = 0; i < n; ++i) defs[i] = {descs[i].KeyLength, descs[i].AllowDuplicates};
  return defs;
}

}  // namespace

const WorkloadKind* FindWorkloadKind(const std::string& name) {
  // Built on the first call and kept until the program ends, so callers may hold the pointer.
  static const WorkloadKind callers{
      "USRSFIL", sizeof(CallerRec), CallerKeyCount, Defs(CallerKeyDescs), CallerKeyOf, ReadCallers};
  static const WorkloadKind messages{"MAILFIL",       sizeof(MessageRec),
                                     MessageKeyCount, Defs(MessageKeyDescs),
                                     MessageKeyOf,    ReadMessages};
  if (name == "callers") return &callers;
  if (name == "messages") return &messages;
  return nullptr;
}
