// The text operations of the programs: those of the text library.
#pragma once

#include "text/text_ops.h"
