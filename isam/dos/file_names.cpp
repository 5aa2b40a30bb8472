/*
 * Turns the one name a caller gives into the names of a fileblock's files, by splitting it into
 * two bases and swapping extensions. It works on strings alone and touches no file.
 */
#include "isam/dos/file_names.h"

#include "isam/dos/dos_layer.h"

namespace isam {

FileBaseNames SplitNames(const std::string& name) {
  std::string packed;
  for (char c : name) {
    if (c != ' ') packed += c;
  }
  // Only the first semicolon splits: "a;b;c" gives "a" and "b;c".
  size_t semicolon = packed.find(';');
  if (semicolon == std::string::npos) return {packed, packed};
  return {packed.substr(0, semicolon), packed.substr(semicolon + 1)};
}

std::string ForceExtension(const std::string& name, const std::string& extension) {
  size_t dot = name.rfind('.');
  bool isExtension =
      dot != std::string::npos && name.find_first_of("\\/", dot) == std::string::npos;
  std::string result = isExtension ? name.substr(0, dot + 1) : name + ".";
  return (result + extension).substr(0, kMaxFileName);
}

}  // namespace isam
