#include "tools/rostload/caller_base.h"

#include "common/caller_rec.h"
#include "tools/importer/import_steps.h"

namespace {

// Has to stand above CallerBase, which keeps a pointer into this table; objects of one source file
// are initialised in the order of their definitions.
const importer::KeyTable kCallerKeyDefs = importer::MakeKeyTable(CallerKeyDescs);

// The rebuild's key builder: CallerKey of the record as the engine holds it.
std::string RebuildCallerKey(const void* record, int16_t keyNumber) {
  return CallerKey(*static_cast<const CallerRec*>(record), keyNumber);
}

}  // namespace

FileBlock Callers = nullptr;

const importer::ImportBase CallerBase = {
    .openName = "USRSFIL.DAT",
    .rebuildName = "USRSFIL",
    .savedName = "USRSFIL.SAV",
    .diaName = "USRSFIL.DIA",
    .recordLength = CallerRecSize,
    .keyCount = CallerKeyCount,
    .keyDefs = kCallerKeyDefs.data(),
    .keyBuilder = RebuildCallerKey,
    .progress = ShowRebuildProgress,
    .busyQuestion = "The Caller file is temporarily busy. Try again? ",
    .rebuildFailed = "Error rebuilding Caller database!",
};

void ShowRebuildProgress(int16_t keyNumber, int32_t read, int32_t written, const void*, uint16_t) {
  importer::ShowProgressInPlace(keyNumber, importer::ProgressText(keyNumber, read, written), true);
}

void RebuildCallerBase() {
  importer::RebuildImportBase(CallerBase);
}

bool LockCallerBase() {
  return importer::LockImportBase(Callers, CallerBase);
}
