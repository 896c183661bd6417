/*
 * Supplies the reader's host callbacks over the C heap and POSIX descriptors. open turns cabinet
 * flags and modes into POSIX ones through posixFlags and posixMode, retries on EINTR, opens
 * without blocking and keeps only regular files. The name "*" is sent to openScratchFile.
 * makeContext passes these callbacks, with the caller's write and close, to CabMakeContext and
 * then registers openScratchFile as the typed scratch file, so a spill window reaches the same
 * anonymous file either way.
 */
#include "posix_host.h"

#include "common/write_all.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace posixhost {

void *alloc(uint32_t size) {
    // malloc(0) may return nullptr, which the reader would take as memory running short; asking
    // for one byte avoids that.
    return std::malloc(size ? size : 1);
}

void release(void *memory) {
    std::free(memory);
}

int posixFlags(int cabFlags) {
    int flags = O_CLOEXEC;
    // The low two bits pick the access mode; the unused value 3 falls to read-only through
    // default.
    switch (cabFlags & 0x3) {
    case cabOpenWriteOnly:
        flags |= O_WRONLY;
        break;
    case cabOpenReadWrite:
        flags |= O_RDWR;
        break;
    default:
        flags |= O_RDONLY;
        break;
    }
    if (cabFlags & cabOpenAppend) flags |= O_APPEND;
    if (cabFlags & cabOpenCreate) flags |= O_CREAT;
    if (cabFlags & cabOpenTruncate) flags |= O_TRUNC;
    if (cabFlags & cabOpenExclusive) flags |= O_EXCL;
    // Binary, text, sequential, random and temporary have no POSIX meaning.
    return flags;
}

unsigned posixMode(int cabMode) {
    // Read and write permission for everyone, narrowed by the umask as for
    // any file a program creates; without the write bit, read-only.
    unsigned mode = 0;
    if (cabMode & cabModeRead) mode |= 0444;
    if (cabMode & cabModeWrite) mode |= 0222;
    return mode;
}

int openScratchFile(uint32_t) {
    const char *dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    int fd = -1;
#ifdef O_TMPFILE
    // O_TMPFILE makes a file with no name in folder; where the file system refuses it, the named
    // fallback below is used.
    fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string pattern = folder + "/vorn-spill-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // Unlinking at once removes the name, and the file lives only until its descriptor closes.
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

int open(const char *path, int flags, int mode) {
    if (path[0] == '*' && path[1] == '\0') return openScratchFile(0);
    int fd;
    // Without blocking, so that a FIFO (or /dev/stdin) named as a cabinet
    // cannot hang the reader; and only regular files are kept.
    do {
        fd = ::open(path, posixFlags(flags) | O_NONBLOCK, posixMode(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    // The fstat check turns away directories, devices and FIFOs after opening, reporting EINVAL.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

int32_t read(int handle, void *buffer, uint32_t count) {
    ssize_t n;
    do {
        n = ::read(handle, buffer, count);
    } while (n < 0 && errno == EINTR);
    return int32_t(n);
}

int32_t write(int handle, const void *buffer, uint32_t count) {
    const std::size_t done = vorn::io::writeAll(handle, buffer, count);
    // Zero bytes written for a nonzero count becomes -1; a partial count is returned as is, and
    // the caller treats it as an error because it differs from count.
    return done || count == 0 ? int32_t(done) : -1;
}

int close(int handle) {
    return ::close(handle);
}

int64_t seek(int handle, int64_t offset, int origin) {
    int whence = origin == cabSeekCurrent ? SEEK_CUR : SEEK_SET;
    // Only origins 0 and 1 reach lseek; any other gives -1.
    if (origin != cabSeekSet && origin != cabSeekCurrent) return -1;
    return ::lseek(handle, off_t(offset), whence);
}

CabContext *makeContext(CabError *error, CabWriteFn writeFn, CabCloseFn closeFn) {
    CabContext *ctx = CabMakeContext(alloc, release, open, read, writeFn, closeFn, seek, 1, error);
    if (ctx) CabSetScratchFile(ctx, openScratchFile);
    return ctx;
}

} // namespace posixhost
