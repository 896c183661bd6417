#include "disk_space.h"

#include "cab_format.h"

#include <QFile>
#include <QFileInfo>

namespace vorn::setup {
namespace {

constexpr uint64_t kBlock = 4096;
constexpr uint64_t kSlack = 1024 * 1024; // journal, record, settings file, scratch
constexpr int kMostCabinets = 1000;      // a set longer than this loops

uint64_t roundedUp(uint64_t bytes) {
    return (bytes + kBlock - 1) / kBlock * kBlock;
}

QString megabytes(uint64_t bytes) {
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// Reads a zero-terminated name at `at`; moves `at` past it.
std::optional<QByteArray> nameAt(const QByteArray &bytes, qsizetype &at) {
    const qsizetype end = bytes.indexOf('\0', at);
    if (end < 0 || end - at > qsizetype(cabfmt::kMaxName)) return std::nullopt;
    const QByteArray name = bytes.mid(at, end - at);
    at = end + 1;
    return name;
}

} // namespace

std::optional<uint64_t> unpackedSizeOf(const QString &cabinet) {
    uint64_t total = 0;
    QString next = cabinet;
    for (int count = 0; count < kMostCabinets && !next.isEmpty(); ++count) {
        QFile file(next);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray bytes = file.read(16 * 1024 * 1024);
        const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData());
        if (bytes.size() < qsizetype(cabfmt::kHeaderSize) || !bytes.startsWith("MSCF"))
            return std::nullopt;
        const uint16_t flags = cabfmt::get16(p + cabfmt::kOffFlags);
        qsizetype at = cabfmt::kHeaderSize;
        if (flags & cabfmt::kFlagReserve) {
            if (bytes.size() < at + 4) return std::nullopt;
            at += 4 + cabfmt::get16(p + at);
        }
        QByteArray nextName;
        if (flags & cabfmt::kFlagPrevious)
            for (int i = 0; i < 2; ++i)
                if (!nameAt(bytes, at)) return std::nullopt;
        if (flags & cabfmt::kFlagNext) {
            const auto name = nameAt(bytes, at);
            if (!name || !nameAt(bytes, at)) return std::nullopt;
            nextName = *name;
        }
        qsizetype entry = cabfmt::get32(p + cabfmt::kOffFirstFile);
        const uint16_t files = cabfmt::get16(p + cabfmt::kOffFileCount);
        for (uint16_t i = 0; i < files; ++i) {
            if (entry + qsizetype(cabfmt::kFileEntrySize) > bytes.size()) return std::nullopt;
            const uint32_t size = cabfmt::get32(p + entry);
            const uint16_t folder = cabfmt::get16(p + entry + 8);
            // A file continued from the previous cabinet was counted there.
            if (folder != cabfmt::kContinuedFromPrevious && folder != cabfmt::kContinuedBoth)
                total += roundedUp(size);
            entry += cabfmt::kFileEntrySize;
            if (!nameAt(bytes, entry)) return std::nullopt;
        }
        // The next cabinet is looked for beside this one, by a plain name only.
        const QString name = QString::fromLatin1(nextName);
        next =
            name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.')
                ? QString()
                : QFileInfo(next).path() + u'/' + name;
    }
    return total;
}

QString spaceShortage(uint64_t unpackedBytes, const QString &tempFolder,
                      const QString &installFolder, const FreeSpaceProvider &provider,
                      Language language) {
    const uint64_t need = unpackedBytes + kSlack;
    const std::optional<FreeSpace> temp = provider(tempFolder.toStdString());
    const std::optional<FreeSpace> install = provider(installFolder.toStdString());
    if (!temp || !install) return {}; // unknown: the copy itself will tell
    const auto shortage = [language](const QString &folder, uint64_t needed, uint64_t available) {
        return loadString(IdsNotEnoughSpace, language)
            .arg(folder, megabytes(needed), megabytes(available));
    };
    if (temp->device == install->device) {
        if (temp->bytes < 2 * need) return shortage(installFolder, 2 * need, temp->bytes);
        return {};
    }
    if (temp->bytes < need) return shortage(tempFolder, need, temp->bytes);
    if (install->bytes < need) return shortage(installFolder, need, install->bytes);
    return {};
}

} // namespace vorn::setup
