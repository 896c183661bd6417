// What `fendra` does with a cabinet, apart from argument parsing and
// printing: list the entries of one cabinet, and the options with which it
// tests or extracts a set through the extraction session shared with the
// library.
#pragma once

#include "extract_session.h"

#include <cstdint>
#include <string>
#include <vector>

struct ListedEntry {
    std::string name; // as stored: show it through escapeName()
    uint32_t size;
    uint16_t date, time, attributes;
    uint16_t folderIndex;     // folder or continuation marker
    uint16_t compressionType; // 0xFFFF when unknown
};

struct ListResult {
    bool ok = false;
    std::string message;              // on failure: the file concerned and the reason
    std::vector<ListedEntry> entries; // in the order listed
    uint64_t files = 0, bytes = 0;    // not counting entries continued from an earlier cabinet
    std::string next;                 // the next cabinet of the set, if any
};

// The entries of one cabinet, as listed in it.
ListResult listCabinet(const std::string &cabinetPath);

// The tool's session options: the whole set from the given cabinet on,
// output paths up to PATH_MAX, the bare entry name as the status line, and
// regular cabinet files mapped instead of read (mapped_cabinets.h).
ExtractOptions toolOptions();

// "stored", "MSZIP", "Quantum:<window bits>", "LZX:<window bits>" or
// "type 0x...." for others.
std::string methodName(uint16_t compressionType);
