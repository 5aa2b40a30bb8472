#include <memory>
#include <new>

#include "isam/fileblock/fileblock.h"

namespace isam {

bool OpenListAppend(FileBlock fb) {
  std::unique_ptr<OpenListNode> node(new (std::nothrow) OpenListNode{nullptr, fb});
  if (!node) return false;
  OpenListNode** at = &IsamOpenList;
  while (*at != nullptr) at = &(*at)->next;
  *at = node.release();  // the list's until OpenListRemove
  return true;
}

bool OpenListRemove(FileBlock fb) {
  for (OpenListNode** at = &IsamOpenList; *at != nullptr; at = &(*at)->next) {
    if ((*at)->fileBlock == fb) {
      std::unique_ptr<OpenListNode> node(*at);
      *at = node->next;
      return true;
    }
  }
  return false;
}

}  // namespace isam
