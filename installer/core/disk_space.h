#pragma once
// The space check made before an installation writes anything: the package's
// unpacked size is needed once in the temporary folder and once in the installation
// folder (twice on one file system), each file rounded up to whole blocks, plus a
// little room for the journal, the record and the settings file.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace vorn::setup {

struct FreeSpace {
    uint64_t device = 0; // the file system, to see whether two folders share one
    uint64_t bytes = 0;  // free for this user
};

// The free space of the file system that holds `folder`, or of its nearest existing
// parent; nullopt when it cannot be found.
using FreeSpaceProvider = std::function<std::optional<FreeSpace>(const QString &folder)>;
std::optional<FreeSpace> freeSpaceOf(const QString &folder);

// What the unpacked files take, each rounded up to 4 KB blocks; nullopt when the
// cabinet (and the cabinets that continue it) cannot be read.
std::optional<uint64_t> unpackedSizeOf(const QString &cabinet);

// Empty when there is room; otherwise the message naming the folder, the space
// needed and the space available.
QString spaceShortage(uint64_t unpackedBytes, const QString &tempFolder,
                      const QString &installFolder, const FreeSpaceProvider &provider);

} // namespace vorn::setup
