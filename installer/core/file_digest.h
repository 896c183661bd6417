#pragma once
// Reading installed files without following symbolic links: their size and SHA-256,
// so that the uninstaller can tell the file it installed from one the user changed or
// put in its place, and the whole content of small files such as the install record.

#include <QByteArray>
#include <QString>
#include <optional>

namespace vorn::setup {

struct FileDigest {
    qint64 size = 0;
    QByteArray sha256; // lower-case hexadecimal

    bool operator==(const FileDigest &) const = default;
};

// The digest of the regular file at `path`, opened without following a symbolic
// link; nullopt for a link, a folder, a device or a file that cannot be read.
std::optional<FileDigest> digestOf(const QString &path);

// True when the regular file at `path` (not a link) has exactly the size and SHA-256
// of `expected`. A file larger than recorded is told apart without being read.
bool matchesDigest(const QString &path, const FileDigest &expected);

// The content of the regular file at `path` (not a link), at most maxSize bytes;
// nullopt otherwise.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxSize);

} // namespace vorn::setup
