// The caller record of the predecessor's caller data file CORVUSRS.DAT.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/pstring.h"

struct LegacyCallerRec {
  int32_t RecStatus;       // 0: the caller is in use; anything else: deleted
  PString<25> CallerName;  // first name, a blank, last name
  PString<15> CallerInfo;  // only tested for being non-empty
  PString<20> DateText;    // MM-DD-YYYY HH:MM:SS
} __attribute__((packed));

constexpr uint16_t LegacyCallerRecSize = 67;
static_assert(sizeof(LegacyCallerRec) == LegacyCallerRecSize);
static_assert(offsetof(LegacyCallerRec, CallerName) == 4);
static_assert(offsetof(LegacyCallerRec, CallerInfo) == 30);
static_assert(offsetof(LegacyCallerRec, DateText) == 46);
