// What `fendra` does with a cabinet set, apart from argument parsing and
// printing: list the entries of one cabinet, or test or extract every file
// of the set that begins with a cabinet, following the set's next cabinets.
#pragma once

#include "progress_sink.h"

#include <cstdint>
#include <string>
#include <vector>

struct ListedEntry {
    std::string name;
    uint32_t size;
    uint16_t date, time, attributes;
    uint16_t folderIndex;     // folder or continuation marker
    uint16_t compressionType; // 0xFFFF when unknown
};

struct WalkResult {
    bool ok = false;
    std::string message;              // on failure: the file concerned and the reason
    std::vector<ListedEntry> entries; // list
    uint64_t files = 0, bytes = 0;    // files and bytes tested or extracted (listed)
    std::string next;                 // list: the next cabinet of the set, if any
};

// The entries of one cabinet, as listed in it.
WalkResult listCabinet(const std::string &cabinetPath);

// Decodes (test) or writes below destination (extract) every file of the set
// from cabinetPath onwards.
WalkResult testCabinetSet(const std::string &cabinetPath, ProgressSink &progress);
WalkResult extractCabinetSet(const std::string &cabinetPath, const std::string &destination,
                             ProgressSink &progress);

// "stored", "MSZIP", "Quantum:<window bits>", "LZX:<window bits>" or
// "type 0x...." for others.
std::string methodName(uint16_t compressionType);
