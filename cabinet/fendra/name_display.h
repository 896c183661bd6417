// Entry names as they may be shown on a terminal or in a message. A cabinet
// can hold any bytes in a name: escape sequences would reach the terminal and
// a newline would forge a listing line, so control characters and bytes that
// are not valid UTF-8 are written escaped ("\x1b", "\n").
#pragma once

#include <string>

std::string escapeName(const std::string &name);
