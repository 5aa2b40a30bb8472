// The tag line shared by the caller and message lists and the screen echoes
// of their records.
#pragma once

#include <string>

// Three blanks, the tag filled with blanks to 22 columns, and the value
// between brackets, as it is given.
std::string TagLine(const std::string& tag, const std::string& value);

// The tag line on the console at the cursor, and a line end: the line of
// the programs' screen echoes.
void EchoTagLine(const std::string& tag, const std::string& value);
