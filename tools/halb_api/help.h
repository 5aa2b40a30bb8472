// The six help pages HALB_API shows when it is started without parameters.
#pragma once

namespace halb_api {

// Shows the pages, each on a cleared screen. Pages 1 to 5 wait for a key;
// Q or X in either case ends at once. Always ends the program with exit
// code 1. At the end of input a wait returns like any other key, so a
// redirected run writes all six pages.
[[noreturn]] void ShowHelp();

}  // namespace halb_api
