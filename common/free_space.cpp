#include "free_space.h"

#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace vorn {

std::optional<FreeSpace> fileSystemFreeSpace(const std::string &folder) {
    std::error_code error;
    std::filesystem::path at = std::filesystem::absolute(folder.empty() ? "." : folder, error);
    if (error) return std::nullopt;
    for (;;) {
        struct statvfs fs {};
        struct stat st {};
        if (::statvfs(at.c_str(), &fs) == 0 && ::stat(at.c_str(), &st) == 0)
            return FreeSpace{uint64_t(st.st_dev), uint64_t(fs.f_bavail) * fs.f_frsize};
        if (!at.has_relative_path()) return std::nullopt;
        at = at.parent_path();
    }
}

} // namespace vorn
