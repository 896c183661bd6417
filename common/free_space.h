// How much a folder's file system can still take, and which file system that
// is. The extraction session asks before it writes a cabinet's files, the
// installer before it unpacks and copies a package; both ask through a
// provider, so that tests can stand in for a small or full file system.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vorn {

struct FreeSpace {
    uint64_t device = 0; // the file system (st_dev), to see whether two folders share one
    uint64_t bytes = 0;  // what an unprivileged writer may still put on it
    // What one file takes at the least: its bytes rounded up to whole blocks
    // of this size. 1 (no rounding) when not known.
    uint64_t blockSize = 1;
    // Files (inodes) an unprivileged writer may still make; UINT64_MAX when
    // the file system does not count them (it reports no inodes at all).
    uint64_t files = UINT64_MAX;
};

// The bytes a file of size bytes takes on a file system of room.
uint64_t bytesTaken(const FreeSpace &room, uint64_t size);

// The free space of the file system that holds `folder` (UTF-8); nothing when
// it cannot be told.
using FreeSpaceProvider = std::function<std::optional<FreeSpace>(const std::string &folder)>;

// statvfs and stat of folder, or of its nearest existing parent when folder
// does not exist yet (it will be created on that file system). A relative
// folder is taken from the current folder.
std::optional<FreeSpace> fileSystemFreeSpace(const std::string &folder);

} // namespace vorn
