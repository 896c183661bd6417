#pragma once
// The space check made before an installation writes anything: the package's
// unpacked size is needed once in the temporary folder and once in the installation
// folder (twice on one file system), each file rounded up to whole blocks, plus a
// little room for the journal, the record and the settings file, and the
// uninstaller copied into the installation folder.

#include "string_table.h"

#include "common/free_space.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace vorn::setup {

// What the unpacked files of the whole cabinet set take, each declared size rounded up
// to 4 KB blocks; nullopt when a cabinet of the set cannot be read or the set is not
// sound (it comes round in a loop, a cabinet belongs to another set, a next cabinet
// is not a plain file name beside the first).
std::optional<uint64_t> unpackedSizeOf(const QString &cabinet);

// Empty when there is room (or the free space cannot be told); otherwise the message,
// in `language`, naming the folder, the space needed and the space available.
// installOnlyBytes are needed in the installation folder alone (the uninstaller copy).
QString spaceShortage(uint64_t unpackedBytes, uint64_t installOnlyBytes, const QString &tempFolder,
                      const QString &installFolder, const FreeSpaceProvider &provider,
                      Language language);

} // namespace vorn::setup
