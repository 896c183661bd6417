// The folders of one cabinet, for `fendra list --long`: each folder's
// compression type and the data blocks it has in this cabinet, with their
// compressed and uncompressed bytes. Read straight from the cabinet's
// header, folder entries and block headers; no data is decoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FolderSummary {
    uint16_t compressionType = 0;
    uint32_t blocks = 0;          // block headers in this cabinet
    uint64_t compressed = 0;      // compressed bytes of those blocks
    uint64_t uncompressed = 0;    // bytes they yield
    bool continuesInNext = false; // its last block is split into the next cabinet
};

struct FolderListing {
    bool ok = false;
    std::string message; // on failure: the file and the reason
    std::vector<FolderSummary> folders;
};

FolderListing listFolders(const std::string &cabinetPath);

// The window of a compression type as text: "32 KB", "2 MB"; "-" for stored
// data and unknown methods.
std::string windowText(uint16_t compressionType);
