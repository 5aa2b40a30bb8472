/*
 * Waits for a yes or no key, ignoring others; the end of the input counts as no, so the loop
 * cannot hang there.
 */
#include "common/text_ops.h"

#include "platform/console.h"

char AskYesNo() {
  for (;;) {
    int key = platform::ReadKey();
    char accepted;
    if (key == platform::kNoMoreKeys)
      accepted = 'N';
    else if (key == 'Y' || key == 'y' || key == 'N' || key == 'n')
      accepted = static_cast<char>(key);
    else
      continue;
    platform::WriteLn(std::string(1, accepted));
    platform::WriteLn();
    return accepted == 'Y' || accepted == 'y' ? 'Y' : 'N';
  }
}
