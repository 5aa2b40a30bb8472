#include "tools/postload/message_base.h"

#include <array>

#include "common/message_rec.h"
#include "platform/console.h"
#include "tools/importer/import_steps.h"

namespace {

constexpr size_t kKeyTableSize = 100;

// The message keys in the engine's table of 100 descriptors; the entries
// after the two keys are 0.
const std::array<IsamKeyDef, kKeyTableSize> kMessageKeyDefs = [] {
  std::array<IsamKeyDef, kKeyTableSize> table{};
  for (size_t k = 0; k < MessageKeyCount; ++k)
    table[k] = {MessageKeyDescs[k].KeyLength, MessageKeyDescs[k].AllowDuplicates};
  return table;
}();

// Calls of RebuildMessageKey in this run, over every rebuild of it.
int32_t keyCalls = 0;

}  // namespace

FileBlock Messages = nullptr;

const importer::ImportBase MessageBase = {
    .openName = "MAILFIL.DAT",
    .rebuildName = "MAILFIL",
    .savedName = "MAILFIL.SAV",
    .diaName = "MAILFIL.DIA",
    .recordLength = MessageRecSize,
    .keyCount = MessageKeyCount,
    .keyDefs = kMessageKeyDefs.data(),
    .keyBuilder = RebuildMessageKey,
    .progress = ShowRebuildProgress,
    .busyQuestion = "The Message file is temporarily busy. Try again? ",
    .rebuildFailed = "Error rebuilding Message database!",
};

std::string RebuildMessageKey(const void* record, int16_t keyNumber) {
  if (keyCalls == 0) platform::WriteLn();
  ++keyCalls;
  return MessageKey(*static_cast<const MessageRec*>(record), keyNumber);
}

void ShowRebuildProgress(int16_t keyNumber, int32_t read, int32_t written, const void*, uint16_t) {
  importer::ShowProgressInPlace(importer::ProgressText(keyNumber, read, written), false);
}

void RebuildMessageBase() {
  importer::RebuildImportBase(MessageBase);
}

bool LockMessageBase() {
  return importer::LockImportBase(Messages, MessageBase);
}
