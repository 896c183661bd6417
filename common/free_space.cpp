/*
 * Measures free space with statvfs, climbing to the nearest existing ancestor, and rounds file
 * sizes up to whole blocks.
 */
#include "free_space.h"

#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace vorn {

uint64_t bytesTaken(const FreeSpace &room, uint64_t size) {
    const uint64_t block = room.blockSize ? room.blockSize : 1;
    // With 4096-byte blocks, 5000 bytes round up to 8192; 0 stays 0.
    return (size + block - 1) / block * block;
}

std::optional<FreeSpace> fileSystemFreeSpace(const std::string &folder) {
    std::error_code error;
    // An empty folder means the current one.
    std::filesystem::path at = std::filesystem::absolute(folder.empty() ? "." : folder, error);
    if (error) return std::nullopt;
    for (;;) {
        struct statvfs fs {};
        struct stat st {};
        if (::statvfs(at.c_str(), &fs) == 0 && ::stat(at.c_str(), &st) == 0) {
            // When f_frsize is zero, f_bsize stands in as the block unit.
            const uint64_t block = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
            return FreeSpace{uint64_t(st.st_dev), uint64_t(fs.f_bavail) * block, block ? block : 1,
                             fs.f_files ? uint64_t(fs.f_favail) : UINT64_MAX};
        }
        // At the root no parent is left, so the search ends empty.
        if (!at.has_relative_path()) return std::nullopt;
        at = at.parent_path();
    }
}

} // namespace vorn
