// Round trip of a whole cabinet set through the reader on memory, checked with
// gtest expectations; shared by the decoders' reader tests.
#pragma once

#include "cab_writer.h"

#include <map>
#include <string>
#include <vector>

// Writes the cabinet set the CabSpec describes into a fresh MemoryFs, extracts
// it from its first cabinet and expects the files to come out as expected, a
// set of several cabinets exactly when expectSet says so, and nothing leaked
// or left open.
void expectSetRoundTrip(const cabwriter::CabSpec &spec,
                        const std::map<std::string, std::vector<uint8_t>> &expected,
                        bool expectSet);
