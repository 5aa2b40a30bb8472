// The text operations of the programs: those of the text library, and the
// yes-or-no question on the console.
#pragma once

#include "text/text_ops.h"

// Waits for Y, y, N or n (other keys ignored), writes it and two line ends,
// and returns it in upper case. At the end of input it answers N.
char AskYesNo();
