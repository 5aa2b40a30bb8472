/*
 * Takes one caller block from the list through echo and stamp into the open caller database.
 */
#include "tools/rostload/store_caller.h"

#include "text/text_ops.h"
#include "tools/importer/import_steps.h"
#include "tools/rostload/caller_base.h"
#include "tools/rostload/caller_echo.h"

namespace {
constexpr int16_t kNameKey = 1;
}  // namespace

void StoreCaller(CallerRec& rec, int32_t blockNumber) {
  EchoCaller(rec, blockNumber);
  // Stamp before storing, since the store is handed this same record.
  StampStored(rec);
  importer::StoreRecord(Callers, CallerKey(rec, kNameKey), &rec,
                        "Caller " + NumToText(blockNumber, 0));
}
