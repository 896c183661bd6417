// Names what lies at a path that is not a regular file, for messages: the
// reader knows only "not found" for a cabinet it could not open, which
// reads as a mistyped name when the name is right but names a folder, a
// FIFO or a device.
#pragma once

#include <string>

// Why the cabinet at path could not be opened (openError: errno of the
// failed open), ending in "(cabErrCabinetNotFound)": what is there instead
// of a regular file, or the system's reason.
std::string cabinetOpenFailure(const std::string &path, int openError);
