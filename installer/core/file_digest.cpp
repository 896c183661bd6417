#include "file_digest.h"

#include <QCryptographicHash>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::setup {
namespace {

// Feeds the bytes of the regular file at `path` to `take`; false for a link, a
// folder, a device, a file larger than maxSize, or a read error.
bool readChunks(const QString &path, qint64 maxSize,
                const std::function<void(QByteArrayView)> &take) {
    // O_NONBLOCK: a FIFO put in a file's place must not hang the reader.
    const int fd =
        ::open(path.toUtf8().constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxSize;
    char buffer[65536];
    qint64 total = 0;
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        total += n;
        ok = total <= maxSize;
        take(QByteArrayView(buffer, n));
    }
    ::close(fd);
    return ok;
}

// The digest of a regular file of at most maxSize bytes.
std::optional<FileDigest> digestWithin(const QString &path, qint64 maxSize) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    FileDigest digest;
    if (!readChunks(path, maxSize, [&](QByteArrayView chunk) {
            hash.addData(chunk);
            digest.size += chunk.size();
        }))
        return std::nullopt;
    digest.sha256 = hash.result().toHex();
    return digest;
}

} // namespace

std::optional<FileDigest> digestOf(const QString &path) {
    return digestWithin(path, std::numeric_limits<qint64>::max());
}

bool matchesDigest(const QString &path, const FileDigest &expected) {
    return digestWithin(path, expected.size) == expected;
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxSize) {
    QByteArray bytes;
    if (!readChunks(path, maxSize, [&](QByteArrayView chunk) { bytes.append(chunk); }))
        return std::nullopt;
    return bytes;
}

} // namespace vorn::setup
