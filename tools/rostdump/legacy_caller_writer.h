// Turning legacy callers into blocks of the caller text list.
#pragma once

#include <cstdint>
#include <string>

#include "common/caller_list_writer.h"
#include "common/host_config.h"
#include "platform/text_file.h"
#include "tools/rostdump/legacy_caller_rec.h"

// The values a caller takes from its configuration entry, each already
// filled with blanks to its width.
struct LegacyCallerValues {
  std::string DataPhone;
  std::string Password;
  std::string Security;
  std::string Year, Month, Day, Hour, Min, Sec;
};

// The name as it is compared with the entries: the halves before and after
// the first blank, each stripped, joined with one blank.
std::string LegacyMatchName(const std::string& callerName);

// Fills `values` for rec from the last entry of `config` that matches its
// name. False when the caller is skipped: a name, info or date text is
// empty, or the year is no number or zero (as it is without an entry).
bool PrepareLegacyCaller(const LegacyCallerRec& rec, const HostConfig& config,
                         LegacyCallerValues& values);

// The 34 values of the caller's block in canonical order.
CallerValues LegacyCallerBlock(const LegacyCallerRec& rec, const LegacyCallerValues& values,
                               int16_t timeLimit);

// Shows the caller from row 12 on, the password as twelve asterisks.
void EchoLegacyCaller(const LegacyCallerRec& rec, int32_t number, const LegacyCallerValues& values);

// Checks, matches, echoes and writes one caller under its record number.
void WriteLegacyCaller(platform::TextFile& out, const LegacyCallerRec& rec, int32_t number);
