/*
 * Keeps the open fileblocks in a linked list, walking it by the address of each link so that the
 * first node needs no special case; removal frees the node, not its fileblock.
 */
#include <new>

#include "isam/fileblock/fileblock.h"

namespace isam {

bool OpenListAppend(FileBlock fb) {
  auto* node = new (std::nothrow) OpenListNode{nullptr, fb};
  if (node == nullptr) return false;
  OpenListNode** at = &IsamOpenList;
  while (*at != nullptr) at = &(*at)->next;
  *at = node;
  return true;
}

bool OpenListRemove(FileBlock fb) {
  for (OpenListNode** at = &IsamOpenList; *at != nullptr; at = &(*at)->next) {
    if ((*at)->fileBlock == fb) {
      OpenListNode* node = *at;
      *at = node->next;
      delete node;
      return true;
    }
  }
  return false;
}

}  // namespace isam
