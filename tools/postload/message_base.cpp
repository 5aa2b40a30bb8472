#include "tools/postload/message_base.h"

#include "common/message_rec.h"
#include "platform/console.h"
#include "tools/importer/import_steps.h"

namespace {

// Must stand before MessageBase, whose initialiser takes its data pointer: objects of one source
// file are initialised in the order of their definitions.
const importer::KeyTable kMessageKeyDefs = importer::MakeKeyTable(MessageKeyDescs);

// Calls of RebuildMessageKey in this run, over every rebuild of it.
int32_t keyCalls = 0;

}  // namespace

// Null at first; main passes it to OpenImportBase before LockMessageBase uses it.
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
  importer::ShowProgressInPlace(keyNumber, importer::ProgressText(keyNumber, read, written), false);
}

void RebuildMessageBase() {
  importer::RebuildImportBase(MessageBase);
}

bool LockMessageBase() {
  return importer::LockImportBase(Messages, MessageBase);
}
