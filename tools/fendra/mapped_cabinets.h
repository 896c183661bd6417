// The fendra tool's views of its cabinets: regular cabinet files are mapped
// into memory, so that the reader checks and writes their data where it lies
// instead of reading a copy of it first (see mapped_cabinets.cpp for how a
// cabinet that shrinks while mapped is survived).
#pragma once

#include "cab_reader.h"

namespace mappedcabinets {

// The view callbacks for the reader (CabSetViews, ExtractOptions::views).
// The first view maps a file and installs the process's SIGBUS handler:
// only a program that owns its process may use them, never the library.
const CabViewCallbacks *callbacks();

} // namespace mappedcabinets
