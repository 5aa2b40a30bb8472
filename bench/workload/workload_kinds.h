// The two workloads, callers and messages: the record, its keys and the
// list reader, as the importers use them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "isam/isam.h"

struct WorkloadKind {
  std::string fileblock;  // the database the importer fills
  int32_t recordLength;
  int16_t keyCount;
  std::vector<IsamKeyDef> keyDefs;  // 100 entries
  IsamKeyBuilder key;
  // Hands every block of the list, as the importer stores it, to `store`.
  bool (*read)(const std::string& list, const std::function<void(const void* record)>& store);
};

// "callers" or "messages"; nullptr for any other name.
const WorkloadKind* FindWorkloadKind(const std::string& name);
