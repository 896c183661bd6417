/*
 * Opens a relative path below a folder descriptor without following links. openat2 resolves the
 * whole path when the kernel has it. Otherwise walkBeneath opens one component at a time, each
 * intermediate one as a folder with O_NOFOLLOW, and closes the folder it came from. The caller's
 * root descriptor is never closed.
 */
#include "open_beneath.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vorn::io {
namespace {

// -1 with ENOSYS when the kernel (or a sandbox) has no openat2.
int openat2Beneath(int root, const std::string &relative, int flags) {
#ifdef SYS_openat2
    struct open_how how {};
    how.flags = unsigned(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return int(::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how));
#else
    (void)root;
    (void)relative;
    (void)flags;
    errno = ENOSYS;
    return -1;
#endif
}

// Closing a folder must not overwrite the errno of the failed open that the caller reports.
int closeKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

int walkBeneath(int root, const std::string &relative, int flags) {
    int at = root;
    size_t start = 0;
    for (;;) {
        const size_t slash = relative.find('/', start);
        const std::string part = relative.substr(start, slash - start);
        if (part == "..") {
            // The walk refuses ".." outright rather than tracking depth, and answers as openat2
            // would.
            if (at != root) ::close(at);
            errno = EXDEV; // what RESOLVE_BENEATH answers
            return -1;
        }
        // For "a/b/c", a and b open as folders and c opens with the caller's flags.
        const int next =
            slash == std::string::npos
                ? ::openat(at, part.c_str(), flags)
                : ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Only descriptors the walk opened are closed, never root.
        if (at != root) next < 0 ? closeKeepingErrno(at) : ::close(at);
        if (next < 0 || slash == std::string::npos) return next;
        at = next;
        start = slash + 1;
    }
}

} // namespace

int openBeneath(int root, const std::string &relative, int flags) {
    flags |= O_NOFOLLOW | O_CLOEXEC;
    const int fd = openat2Beneath(root, relative, flags);
    // Any openat2 error but ENOSYS, such as ELOOP for a link, is final; only a missing syscall
    // falls back to the walk.
    if (fd >= 0 || errno != ENOSYS) return fd;
    return walkBeneath(root, relative, flags);
}

} // namespace vorn::io
