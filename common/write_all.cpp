#include "write_all.h"

#include <cerrno>
#include <unistd.h>

namespace vorn::io {
namespace {

// Runs `step` (one write of the rest, returning what write() returns) until
// everything is written or a write fails.
template <typename Step> std::size_t writeUntilDone(std::size_t size, Step step) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace

std::size_t writeAll(int fd, const void *data, std::size_t size) {
    const auto *bytes = static_cast<const char *>(data);
    return writeUntilDone(size,
                          [&](std::size_t done) { return ::write(fd, bytes + done, size - done); });
}

std::size_t writeAllAt(int fd, const void *data, std::size_t size, off_t offset) {
    const auto *bytes = static_cast<const char *>(data);
    return writeUntilDone(size, [&](std::size_t done) {
        return ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    });
}

} // namespace vorn::io
