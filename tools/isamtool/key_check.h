// The index part of the check, one key at a time: its header, its free
// chain of pages and its tree, each page read at most once.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/isamtool/fileblock_files.h"
#include "tools/isamtool/report.h"

namespace isamtool {

// One entry of a tree: the record number and the key string.
using KeyEntry = std::pair<int32_t, std::string>;

struct KeyFacts {
  bool walked = false;  // the header let the tree be read
  int depth = 0;        // levels from the root to the leaves; 0 when empty
  int32_t treePages = 0;
  int32_t freeWalked = 0;
  int64_t entriesWalked = 0;
};

class EntryRuns;

// Checks key k (1-based) of the fileblock; with `collect`, its entries are
// added to it for the check against the records.
KeyFacts CheckKey(const FileblockFiles& files, int k, EntryRuns* collect, Report& report);
// Key k's figures from its header and one descent from the root to the
// leftmost leaf; on a sound key they are those CheckKey finds. Reports
// what is wrong with the header and the pages read.
KeyFacts DescendKey(const FileblockFiles& files, int k, Report& report);

// Keys whose header was read and whose page size fits a key length.
int GoodHeaders(const FileblockFiles& files);
// Every key the data file names has such a header: only then do the rows
// and the slots in them lie where the headers say.
bool HeadersComplete(const FileblockFiles& files);

// The rows of the index file against the keys' pages, and the key headers
// against the data file's key count.
void CheckIndexFile(const FileblockFiles& files, Report& report);

// A key string for a message line: printable ASCII as it is, anything else
// as \xNN, between quotes.
std::string Quoted(const std::string& key);

}  // namespace isamtool
