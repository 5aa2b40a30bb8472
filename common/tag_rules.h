// How the list readers put a tag line's value into a record: a table of
// rules, one for each tag, tried in order.
#pragma once

#include <cstddef>
#include <string>

template <typename Rec>
struct TagRule {
  const char* tag;
  void (*handle)(Rec& rec, const std::string& value);
};

// Hands `value` to the first rule for `tag`; a tag without a rule is passed
// over.
template <typename Rec, size_t N>
void ApplyTagRule(const TagRule<Rec> (&rules)[N], Rec& rec, const std::string& tag,
                  const std::string& value) {
  for (const TagRule<Rec>& rule : rules)
    if (tag == rule.tag) {
      rule.handle(rec, value);
      return;
    }
}
