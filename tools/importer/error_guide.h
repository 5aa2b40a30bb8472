// What each error number of the engine means to an operator and what to
// do about it, and the DOS errors in words: the one table behind the man
// pages' ERROR NUMBERS section and `isamtool explain`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isam/isam.h"

namespace importer {

struct ErrorEntry {
  int number;          // as IsamErrorNum shows it; kIoErrorBase stands for its range
  const char* means;   // one sentence
  const char* action;  // what the operator does
};

// 9500 + n: the DOS error n on the rebuild's report file.
constexpr int kIoErrorBase = IsamErrIoBase;
constexpr int kIoErrorLast = IsamErrIoBase + 99;

// Every number the programs can print, in ascending order.
const std::vector<ErrorEntry>& ErrorGuide();
// The entry of `number` (the range's entry for 9500 to 9599); nullptr when
// the engine has no such number.
const ErrorEntry* FindError(int number);

// "access denied" for DOS error 5; "DOS error" for a code not named.
std::string DosErrorText(int code);
// The line below a failure whose file and DOS error the engine knows:
// "USRSFIL.DAT: access denied (DOS error 5)", the file without its folder;
// "" when the engine knows neither.
std::string DosFailureLine(const std::string& file, int code);

}  // namespace importer
