/*
 * Reports the bytes an unprivileged writer may add on a folder's file system, climbing to the
 * nearest ancestor where statvfs succeeds.
 */
#include "free_space.h"

#include <filesystem>
#include <sys/statvfs.h>

std::optional<uint64_t> fileSystemFreeSpace(const std::string &folder) {
    std::error_code error;
    std::filesystem::path at = std::filesystem::absolute(folder.empty() ? "." : folder, error);
    if (error) return std::nullopt;
    for (;;) {
        struct statvfs fs {};
        if (::statvfs(at.c_str(), &fs) == 0) return uint64_t(fs.f_bavail) * fs.f_frsize;
        // At the root, with no parent left to try.
        if (!at.has_relative_path()) return std::nullopt;
        at = at.parent_path();
    }
}
