// Names of a fileblock's files.
#pragma once

#include <string>

namespace isam {

struct FileBaseNames {
  std::string data;   // base of the data and DIA files
  std::string index;  // base of the index file
};

// Every blank removed; "data;index" names the two bases apart, otherwise
// both are the whole name.
FileBaseNames SplitNames(const std::string& name);
// `name` with its extension replaced by (or given) `extension`; a "." in a
// folder name is no extension. Cut to 64 characters.
std::string ForceExtension(const std::string& name, const std::string& extension);

}  // namespace isam
