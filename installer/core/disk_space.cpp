/*
 * Works out how much disk an installation needs and whether the chosen folders have it.
 * unpackedSizeOf sums the block-rounded sizes of the entries listed by an ExtractSession, without
 * extracting anything. spaceShortage adds fixed slack and the install-only bytes to that sum, then
 * compares the result with the free space that the provider reports for each folder.
 */
#include "disk_space.h"

#include "extract_session.h"

namespace vorn::setup {
namespace {

constexpr uint64_t kBlock = 4096;
constexpr uint64_t kSlack = 1024 * 1024; // journal, record, settings file, scratch

uint64_t roundedUp(uint64_t bytes) {
    // Rounds up to whole 4096-byte blocks: 1 byte becomes 4096, 4096 stays 4096, 4097 becomes
    // 8192, and 0 stays 0.
    return (bytes + kBlock - 1) / kBlock * kBlock;
}

QString megabytes(uint64_t bytes) {
    // Example: 1572864 bytes gives "1.5 MB".
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

} // namespace

std::optional<uint64_t> unpackedSizeOf(const QString &cabinet) {
    // The extraction's own counting pass reads the set: the one parser that is
    // hardened against hostile headers, loops and foreign cabinets in a set.
    uint64_t total = 0;
    NullProgress quiet;
    ExtractSession session(ExtractOptions{}, quiet);
    const ExtractResult listed =
        session.list(cabinet.toStdString(), [&total](const EntryInfo &entry) {
            // Only entries for which countsWhereItEnds holds are added, each rounded up on its
            // own.
            if (countsWhereItEnds(entry)) total += roundedUp(entry.size);
        });
    if (!listed.ok) return std::nullopt;
    return total;
}

QString spaceShortage(uint64_t unpackedBytes, uint64_t installOnlyBytes, const QString &tempFolder,
                      const QString &installFolder, const FreeSpaceProvider &provider,
                      Language language) {
    const uint64_t need = unpackedBytes + kSlack;
    const uint64_t installNeed = need + roundedUp(installOnlyBytes);
    const std::optional<FreeSpace> temp = provider(tempFolder.toStdString());
    const std::optional<FreeSpace> install = provider(installFolder.toStdString());
    if (!temp || !install) return {}; // unknown: the copy itself will tell
    const auto shortage = [language](const QString &folder, uint64_t needed, uint64_t available) {
        return loadString(IdsNotEnoughSpace, language)
            .arg(folder, megabytes(needed), megabytes(available));
    };
    // On one device both copies draw on the same free space. With 10 MB unpacked and no
    // uninstaller, need and installNeed are both 11 MB, so 22 MB is required, and the message
    // names the installation folder.
    if (temp->device == install->device) {
        if (temp->bytes < need + installNeed)
            return shortage(installFolder, need + installNeed, temp->bytes);
        return {};
    }
    if (temp->bytes < need) return shortage(tempFolder, need, temp->bytes);
    if (install->bytes < installNeed) return shortage(installFolder, installNeed, install->bytes);
    return {};
}

} // namespace vorn::setup
