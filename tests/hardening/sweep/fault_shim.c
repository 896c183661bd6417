// The fault shim: preloaded (LD_PRELOAD) into one run of `setup` by the transaction
// sweep, it makes exactly one file-system call of that process fail, or kills the
// process at that call, so that the sweep can check what the run leaves behind.
//
// How. Every wrapped function (the calls that open, write, move, link, remove, make,
// sync, truncate, re-own or re-date files, and close) first counts itself on one atomic
// counter and then either passes the call on to the C library's own function (found with
// dlsym(RTLD_NEXT)) or, when its number is the one asked for, fails it:
//
//   VORN_FAULT_AT=N            the N-th counted call (1-based) is hit; unset or 0: none
//   VORN_FAULT_MODE=M          enospc or eio: the call returns -1 with that errno and
//                              does nothing (close excepted, see below); kill: the
//                              process sends itself SIGKILL instead of making the call
//   VORN_FAULT_HIT_FILE=PATH   the hit call's name and path (one line) are written here
//                              before the fault is applied
//   VORN_FAULT_COUNT_FILE=PATH at exit, the number of calls counted is written here
//   VORN_FAULT_TRACE_FILE=PATH every counted call is appended here: "N name path"
//   VORN_FAULT_SKIP_SYNC=1     fsync and fdatasync are counted (and can be hit) but
//                              succeed without syncing
//
// Why syncs may be skipped. A sync only matters when the machine loses power; a killed
// process loses nothing the kernel already holds, so the state after every case of the
// sweep is the same with or without them. Waiting for the disk is what takes most of
// a run's time, and the sweep makes thousands of runs.
//
// The C library's own calls inside fopen, mkstemp, mkdtemp and stdio do not pass
// through the dynamic linker, so those functions are wrapped themselves (stdio's later
// writes and closes stay unseen; this program's code and its libraries use the calls
// above directly).
//
// What counts. Calls made after this library's constructor by the process it was
// loaded into, from any thread and any library (Qt, SQLite, the extraction library):
// a fault anywhere in the process is a fault the installer must survive. Not counted:
// the shim's own calls (a thread-local flag), and calls made by a child between fork
// and exec (its pid differs; a vfork child shares our counter and would shift it).
// The constructor removes LD_PRELOAD from the environment, so that the programs setup
// starts (the registry editor) run without the shim.
//
// A failed close still closes: Linux releases the descriptor whatever close returns,
// so a close that "fails" without closing would leak descriptors no real system leaks.
//
// Resolving the real functions. All of them are looked up in the constructor. A call
// that arrives earlier (from another library's constructor) looks its function up on
// the spot; should dlsym itself call a wrapped function while doing so, that inner call
// goes straight to the kernel (only open, openat, write and close can occur there).
#define _GNU_SOURCE
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#define SHIM_EXPORT __attribute__((visibility("default")))

// The checked forms of open that code built with _FORTIFY_SOURCE calls; the headers
// declare them only for such code.
int __open_2(const char *path, int flags);
int __open64_2(const char *path, int flags);
int __openat_2(int dirfd, const char *path, int flags);
int __openat64_2(int dirfd, const char *path, int flags);

enum { kMaxPath = PATH_MAX + 16 };

// Calls counted so far; the N-th call to arrive gets the number N.
static atomic_long calls;
// The call number to hit; 0: none.
static long faultAt;
// errno of the failure, or 0 to kill the process instead.
static int faultErrno = ENOSPC;
// Set by the constructor: from then on calls are counted.
static int active;
// The process the shim counts for (see "What counts").
static pid_t ownPid;
// Copies of the file names given in the environment, taken before anything can change it.
static char countFile[kMaxPath], hitFile[kMaxPath], traceFile[kMaxPath];
// Set from VORN_FAULT_SKIP_SYNC: fsync and fdatasync do nothing.
static int skipSync;
// Non-zero while this thread is inside the shim's own work: its calls are not counted.
static __thread int busy;

// ---- the real functions ----------------------------------------------------------

#define REAL(name) static __typeof__(name) *real_##name
REAL(open);
REAL(open64);
REAL(openat);
REAL(openat64);
REAL(__open_2);
REAL(__open64_2);
REAL(__openat_2);
REAL(__openat64_2);
REAL(creat);
REAL(creat64);
REAL(fopen);
REAL(fopen64);
REAL(mkstemp);
REAL(mkstemp64);
REAL(mkostemp);
REAL(mkostemp64);
REAL(mkdtemp);
REAL(write);
REAL(pwrite);
REAL(pwrite64);
REAL(writev);
REAL(pwritev);
REAL(rename);
REAL(renameat);
REAL(renameat2);
REAL(link);
REAL(linkat);
REAL(symlink);
REAL(symlinkat);
REAL(unlink);
REAL(unlinkat);
REAL(mkdir);
REAL(mkdirat);
REAL(rmdir);
REAL(fsync);
REAL(fdatasync);
REAL(truncate);
REAL(ftruncate);
REAL(ftruncate64);
REAL(fallocate);
REAL(posix_fallocate);
REAL(fchmod);
REAL(chmod);
REAL(fchmodat);
REAL(fchown);
REAL(chown);
REAL(lchown);
REAL(fchownat);
REAL(futimens);
REAL(utimensat);
REAL(copy_file_range);
REAL(sendfile);
REAL(sendfile64);
REAL(close);

// Whether this thread is looking a function up: calls made meanwhile go to the kernel.
static __thread int resolving;

static void *lookUp(const char *name) {
    resolving = 1;
    void *function = dlsym(RTLD_NEXT, name);
    resolving = 0;
    return function;
}

#define RESOLVE(name)                                                                      \
    do {                                                                                   \
        if (!real_##name) real_##name = (__typeof__(real_##name))lookUp(#name);            \
    } while (0)

// ---- describing a call -----------------------------------------------------------

// The path a descriptor stands for, or "fd N" when /proc cannot say.
static void describeFd(char *out, size_t size, int fd) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, out, size - 1);
    if (length < 0) {
        snprintf(out, size, "fd %d", fd);
        return;
    }
    out[length] = '\0';
}

// A path relative to dirfd, made absolute when dirfd names a folder.
static void describeAt(char *out, size_t size, int dirfd, const char *path) {
    if (!path) path = "";
    if (path[0] == '/' || dirfd == AT_FDCWD) {
        snprintf(out, size, "%s", path);
        return;
    }
    char folder[kMaxPath];
    describeFd(folder, sizeof folder, dirfd);
    snprintf(out, size, "%s/%s", folder, path);
}

// What one call touches, held back until it is needed (a trace or a hit).
struct Call {
    const char *name;
    int fd, dirfd, dirfd2; // fd >= 0: a descriptor call
    const char *path, *path2;
};

static void describe(const struct Call *call, char *out, size_t size) {
    if (call->fd >= 0) {
        describeFd(out, size, call->fd);
        return;
    }
    describeAt(out, size, call->dirfd, call->path);
    if (!call->path2) return;
    const size_t used = strlen(out);
    if (used + 4 >= size) return;
    memcpy(out + used, " -> ", 5);
    describeAt(out + used + 4, size - used - 4, call->dirfd2, call->path2);
}

// Appends (or, with truncate, writes) one line to a file, with the real functions.
static void writeLine(const char *file, const char *line, int truncate) {
    RESOLVE(open);
    RESOLVE(write);
    RESOLVE(close);
    const int fd = real_open(file, O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND),
                             0644);
    if (fd < 0) return;
    const size_t length = strlen(line);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = real_write(fd, line + done, length - done);
        if (n <= 0) break;
        done += (size_t)n;
    }
    real_close(fd);
}

// ---- the decision --------------------------------------------------------------

// Counts one call. Returns 1 when it is the call to hit: errno is set and the caller
// returns -1 without making the call. In kill mode the process dies here.
static int hit(const struct Call *call) {
    if (!active || busy || resolving) return 0;
    if (getpid() != ownPid) return 0;
    const long number = atomic_fetch_add(&calls, 1) + 1;
    if (!traceFile[0] && number != faultAt) return 0;

    const int savedErrno = errno;
    busy = 1;
    char path[kMaxPath], line[kMaxPath + 64];
    describe(call, path, sizeof path);
    if (traceFile[0]) {
        snprintf(line, sizeof line, "%ld %s %s\n", number, call->name, path);
        writeLine(traceFile, line, 0);
    }
    if (number != faultAt) {
        busy = 0;
        errno = savedErrno;
        return 0;
    }
    if (hitFile[0]) {
        snprintf(line, sizeof line, "%s %s\n", call->name, path);
        writeLine(hitFile, line, 1);
    }
    if (faultErrno == 0) kill(getpid(), SIGKILL);
    busy = 0;
    errno = faultErrno;
    return 1;
}

#define PATH_CALL(name, path) (&(struct Call){#name, -1, AT_FDCWD, AT_FDCWD, (path), NULL})
#define AT_CALL(name, dirfd, path) (&(struct Call){#name, -1, (dirfd), AT_FDCWD, (path), NULL})
#define TWO_PATH_CALL(name, dirfd, path, dirfd2, path2)                                    \
    (&(struct Call){#name, -1, (dirfd), (dirfd2), (path), (path2)})
#define FD_CALL(name, fd) (&(struct Call){#name, (fd), AT_FDCWD, AT_FDCWD, NULL, NULL})

// ---- start and end ---------------------------------------------------------------

static void copyVariable(const char *name, char *out) {
    const char *value = getenv(name);
    if (value) snprintf(out, kMaxPath, "%s", value);
}

static void resolveAll(void) {
    RESOLVE(open);
    RESOLVE(open64);
    RESOLVE(openat);
    RESOLVE(openat64);
    RESOLVE(__open_2);
    RESOLVE(__open64_2);
    RESOLVE(__openat_2);
    RESOLVE(__openat64_2);
    RESOLVE(creat);
    RESOLVE(creat64);
    RESOLVE(fopen);
    RESOLVE(fopen64);
    RESOLVE(mkstemp);
    RESOLVE(mkstemp64);
    RESOLVE(mkostemp);
    RESOLVE(mkostemp64);
    RESOLVE(mkdtemp);
    RESOLVE(write);
    RESOLVE(pwrite);
    RESOLVE(pwrite64);
    RESOLVE(writev);
    RESOLVE(pwritev);
    RESOLVE(rename);
    RESOLVE(renameat);
    RESOLVE(renameat2);
    RESOLVE(link);
    RESOLVE(linkat);
    RESOLVE(symlink);
    RESOLVE(symlinkat);
    RESOLVE(unlink);
    RESOLVE(unlinkat);
    RESOLVE(mkdir);
    RESOLVE(mkdirat);
    RESOLVE(rmdir);
    RESOLVE(fsync);
    RESOLVE(fdatasync);
    RESOLVE(truncate);
    RESOLVE(ftruncate);
    RESOLVE(ftruncate64);
    RESOLVE(fallocate);
    RESOLVE(posix_fallocate);
    RESOLVE(fchmod);
    RESOLVE(chmod);
    RESOLVE(fchmodat);
    RESOLVE(fchown);
    RESOLVE(chown);
    RESOLVE(lchown);
    RESOLVE(fchownat);
    RESOLVE(futimens);
    RESOLVE(utimensat);
    RESOLVE(copy_file_range);
    RESOLVE(sendfile);
    RESOLVE(sendfile64);
    RESOLVE(close);
}

__attribute__((constructor)) static void shimStart(void) {
    busy = 1;
    resolveAll();
    unsetenv("LD_PRELOAD");
    const char *at = getenv("VORN_FAULT_AT");
    faultAt = at ? atol(at) : 0;
    const char *mode = getenv("VORN_FAULT_MODE");
    if (mode && strcmp(mode, "eio") == 0) faultErrno = EIO;
    if (mode && strcmp(mode, "kill") == 0) faultErrno = 0;
    const char *skip = getenv("VORN_FAULT_SKIP_SYNC");
    skipSync = skip && strcmp(skip, "1") == 0;
    copyVariable("VORN_FAULT_COUNT_FILE", countFile);
    copyVariable("VORN_FAULT_HIT_FILE", hitFile);
    copyVariable("VORN_FAULT_TRACE_FILE", traceFile);
    ownPid = getpid();
    busy = 0;
    active = 1;
}

__attribute__((destructor)) static void shimEnd(void) {
    if (!countFile[0] || getpid() != ownPid) return;
    busy = 1;
    char line[32];
    snprintf(line, sizeof line, "%ld\n", atomic_load(&calls));
    writeLine(countFile, line, 1);
    busy = 0;
}

// ---- the wrappers ----------------------------------------------------------------

// open's mode argument is there only when the flags create a file.
#define MODE_ARGUMENT(flags, mode)                                                         \
    do {                                                                                   \
        if ((flags) & (O_CREAT | O_TMPFILE)) {                                             \
            va_list list;                                                                  \
            va_start(list, flags);                                                         \
            mode = va_arg(list, mode_t);                                                   \
            va_end(list);                                                                  \
        }                                                                                  \
    } while (0)

SHIM_EXPORT int open(const char *path, int flags, ...) {
    mode_t mode = 0;
    MODE_ARGUMENT(flags, mode);
    if (resolving) return (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
    RESOLVE(open);
    if (hit(PATH_CALL(open, path))) return -1;
    return real_open(path, flags, mode);
}

SHIM_EXPORT int open64(const char *path, int flags, ...) {
    mode_t mode = 0;
    MODE_ARGUMENT(flags, mode);
    if (resolving) return (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
    RESOLVE(open64);
    if (hit(PATH_CALL(open64, path))) return -1;
    return real_open64(path, flags, mode);
}

SHIM_EXPORT int openat(int dirfd, const char *path, int flags, ...) {
    mode_t mode = 0;
    MODE_ARGUMENT(flags, mode);
    if (resolving) return (int)syscall(SYS_openat, dirfd, path, flags, mode);
    RESOLVE(openat);
    if (hit(AT_CALL(openat, dirfd, path))) return -1;
    return real_openat(dirfd, path, flags, mode);
}

SHIM_EXPORT int openat64(int dirfd, const char *path, int flags, ...) {
    mode_t mode = 0;
    MODE_ARGUMENT(flags, mode);
    if (resolving) return (int)syscall(SYS_openat, dirfd, path, flags, mode);
    RESOLVE(openat64);
    if (hit(AT_CALL(openat64, dirfd, path))) return -1;
    return real_openat64(dirfd, path, flags, mode);
}

SHIM_EXPORT int __open_2(const char *path, int flags) {
    RESOLVE(__open_2);
    if (hit(PATH_CALL(__open_2, path))) return -1;
    return real___open_2(path, flags);
}

SHIM_EXPORT int __open64_2(const char *path, int flags) {
    RESOLVE(__open64_2);
    if (hit(PATH_CALL(__open64_2, path))) return -1;
    return real___open64_2(path, flags);
}

SHIM_EXPORT int __openat_2(int dirfd, const char *path, int flags) {
    RESOLVE(__openat_2);
    if (hit(AT_CALL(__openat_2, dirfd, path))) return -1;
    return real___openat_2(dirfd, path, flags);
}

SHIM_EXPORT int __openat64_2(int dirfd, const char *path, int flags) {
    RESOLVE(__openat64_2);
    if (hit(AT_CALL(__openat64_2, dirfd, path))) return -1;
    return real___openat64_2(dirfd, path, flags);
}

SHIM_EXPORT int creat(const char *path, mode_t mode) {
    RESOLVE(creat);
    if (hit(PATH_CALL(creat, path))) return -1;
    return real_creat(path, mode);
}

SHIM_EXPORT int creat64(const char *path, mode_t mode) {
    RESOLVE(creat64);
    if (hit(PATH_CALL(creat64, path))) return -1;
    return real_creat64(path, mode);
}

// The C library opens and makes these inside itself, where the wrappers above do not
// see it.
SHIM_EXPORT FILE *fopen(const char *path, const char *mode) {
    RESOLVE(fopen);
    if (hit(PATH_CALL(fopen, path))) return NULL;
    return real_fopen(path, mode);
}

SHIM_EXPORT FILE *fopen64(const char *path, const char *mode) {
    RESOLVE(fopen64);
    if (hit(PATH_CALL(fopen64, path))) return NULL;
    return real_fopen64(path, mode);
}

SHIM_EXPORT int mkstemp(char *pattern) {
    RESOLVE(mkstemp);
    if (hit(PATH_CALL(mkstemp, pattern))) return -1;
    return real_mkstemp(pattern);
}

SHIM_EXPORT int mkstemp64(char *pattern) {
    RESOLVE(mkstemp64);
    if (hit(PATH_CALL(mkstemp64, pattern))) return -1;
    return real_mkstemp64(pattern);
}

SHIM_EXPORT int mkostemp(char *pattern, int flags) {
    RESOLVE(mkostemp);
    if (hit(PATH_CALL(mkostemp, pattern))) return -1;
    return real_mkostemp(pattern, flags);
}

SHIM_EXPORT int mkostemp64(char *pattern, int flags) {
    RESOLVE(mkostemp64);
    if (hit(PATH_CALL(mkostemp64, pattern))) return -1;
    return real_mkostemp64(pattern, flags);
}

SHIM_EXPORT char *mkdtemp(char *pattern) {
    RESOLVE(mkdtemp);
    if (hit(PATH_CALL(mkdtemp, pattern))) return NULL;
    return real_mkdtemp(pattern);
}

SHIM_EXPORT ssize_t write(int fd, const void *buffer, size_t count) {
    if (resolving) return syscall(SYS_write, fd, buffer, count);
    RESOLVE(write);
    if (hit(FD_CALL(write, fd))) return -1;
    return real_write(fd, buffer, count);
}

SHIM_EXPORT ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset) {
    RESOLVE(pwrite);
    if (hit(FD_CALL(pwrite, fd))) return -1;
    return real_pwrite(fd, buffer, count, offset);
}

SHIM_EXPORT ssize_t pwrite64(int fd, const void *buffer, size_t count, off64_t offset) {
    RESOLVE(pwrite64);
    if (hit(FD_CALL(pwrite64, fd))) return -1;
    return real_pwrite64(fd, buffer, count, offset);
}

SHIM_EXPORT ssize_t writev(int fd, const struct iovec *vector, int count) {
    RESOLVE(writev);
    if (hit(FD_CALL(writev, fd))) return -1;
    return real_writev(fd, vector, count);
}

SHIM_EXPORT ssize_t pwritev(int fd, const struct iovec *vector, int count, off_t offset) {
    RESOLVE(pwritev);
    if (hit(FD_CALL(pwritev, fd))) return -1;
    return real_pwritev(fd, vector, count, offset);
}

SHIM_EXPORT int rename(const char *from, const char *to) {
    RESOLVE(rename);
    if (hit(TWO_PATH_CALL(rename, AT_FDCWD, from, AT_FDCWD, to))) return -1;
    return real_rename(from, to);
}

SHIM_EXPORT int renameat(int fromDir, const char *from, int toDir, const char *to) {
    RESOLVE(renameat);
    if (hit(TWO_PATH_CALL(renameat, fromDir, from, toDir, to))) return -1;
    return real_renameat(fromDir, from, toDir, to);
}

SHIM_EXPORT int renameat2(int fromDir, const char *from, int toDir, const char *to,
                          unsigned int flags) {
    RESOLVE(renameat2);
    if (hit(TWO_PATH_CALL(renameat2, fromDir, from, toDir, to))) return -1;
    return real_renameat2(fromDir, from, toDir, to, flags);
}

SHIM_EXPORT int link(const char *from, const char *to) {
    RESOLVE(link);
    if (hit(TWO_PATH_CALL(link, AT_FDCWD, from, AT_FDCWD, to))) return -1;
    return real_link(from, to);
}

SHIM_EXPORT int linkat(int fromDir, const char *from, int toDir, const char *to, int flags) {
    RESOLVE(linkat);
    if (hit(TWO_PATH_CALL(linkat, fromDir, from, toDir, to))) return -1;
    return real_linkat(fromDir, from, toDir, to, flags);
}

SHIM_EXPORT int symlink(const char *target, const char *path) {
    RESOLVE(symlink);
    if (hit(TWO_PATH_CALL(symlink, AT_FDCWD, path, AT_FDCWD, target))) return -1;
    return real_symlink(target, path);
}

SHIM_EXPORT int symlinkat(const char *target, int dirfd, const char *path) {
    RESOLVE(symlinkat);
    if (hit(TWO_PATH_CALL(symlinkat, dirfd, path, AT_FDCWD, target))) return -1;
    return real_symlinkat(target, dirfd, path);
}

SHIM_EXPORT int unlink(const char *path) {
    RESOLVE(unlink);
    if (hit(PATH_CALL(unlink, path))) return -1;
    return real_unlink(path);
}

SHIM_EXPORT int unlinkat(int dirfd, const char *path, int flags) {
    RESOLVE(unlinkat);
    if (hit(AT_CALL(unlinkat, dirfd, path))) return -1;
    return real_unlinkat(dirfd, path, flags);
}

SHIM_EXPORT int mkdir(const char *path, mode_t mode) {
    RESOLVE(mkdir);
    if (hit(PATH_CALL(mkdir, path))) return -1;
    return real_mkdir(path, mode);
}

SHIM_EXPORT int mkdirat(int dirfd, const char *path, mode_t mode) {
    RESOLVE(mkdirat);
    if (hit(AT_CALL(mkdirat, dirfd, path))) return -1;
    return real_mkdirat(dirfd, path, mode);
}

SHIM_EXPORT int rmdir(const char *path) {
    RESOLVE(rmdir);
    if (hit(PATH_CALL(rmdir, path))) return -1;
    return real_rmdir(path);
}

SHIM_EXPORT int fsync(int fd) {
    RESOLVE(fsync);
    if (hit(FD_CALL(fsync, fd))) return -1;
    return skipSync ? 0 : real_fsync(fd);
}

SHIM_EXPORT int fdatasync(int fd) {
    RESOLVE(fdatasync);
    if (hit(FD_CALL(fdatasync, fd))) return -1;
    return skipSync ? 0 : real_fdatasync(fd);
}

SHIM_EXPORT int truncate(const char *path, off_t length) {
    RESOLVE(truncate);
    if (hit(PATH_CALL(truncate, path))) return -1;
    return real_truncate(path, length);
}

SHIM_EXPORT int ftruncate(int fd, off_t length) {
    RESOLVE(ftruncate);
    if (hit(FD_CALL(ftruncate, fd))) return -1;
    return real_ftruncate(fd, length);
}

SHIM_EXPORT int ftruncate64(int fd, off64_t length) {
    RESOLVE(ftruncate64);
    if (hit(FD_CALL(ftruncate64, fd))) return -1;
    return real_ftruncate64(fd, length);
}

SHIM_EXPORT int fallocate(int fd, int mode, off_t offset, off_t length) {
    RESOLVE(fallocate);
    if (hit(FD_CALL(fallocate, fd))) return -1;
    return real_fallocate(fd, mode, offset, length);
}

// posix_fallocate reports its error as the result, not through errno.
SHIM_EXPORT int posix_fallocate(int fd, off_t offset, off_t length) {
    RESOLVE(posix_fallocate);
    if (hit(FD_CALL(posix_fallocate, fd))) return errno;
    return real_posix_fallocate(fd, offset, length);
}

SHIM_EXPORT int fchmod(int fd, mode_t mode) {
    RESOLVE(fchmod);
    if (hit(FD_CALL(fchmod, fd))) return -1;
    return real_fchmod(fd, mode);
}

SHIM_EXPORT int chmod(const char *path, mode_t mode) {
    RESOLVE(chmod);
    if (hit(PATH_CALL(chmod, path))) return -1;
    return real_chmod(path, mode);
}

SHIM_EXPORT int fchmodat(int dirfd, const char *path, mode_t mode, int flags) {
    RESOLVE(fchmodat);
    if (hit(AT_CALL(fchmodat, dirfd, path))) return -1;
    return real_fchmodat(dirfd, path, mode, flags);
}

SHIM_EXPORT int fchown(int fd, uid_t owner, gid_t group) {
    RESOLVE(fchown);
    if (hit(FD_CALL(fchown, fd))) return -1;
    return real_fchown(fd, owner, group);
}

SHIM_EXPORT int chown(const char *path, uid_t owner, gid_t group) {
    RESOLVE(chown);
    if (hit(PATH_CALL(chown, path))) return -1;
    return real_chown(path, owner, group);
}

SHIM_EXPORT int lchown(const char *path, uid_t owner, gid_t group) {
    RESOLVE(lchown);
    if (hit(PATH_CALL(lchown, path))) return -1;
    return real_lchown(path, owner, group);
}

SHIM_EXPORT int fchownat(int dirfd, const char *path, uid_t owner, gid_t group, int flags) {
    RESOLVE(fchownat);
    if (hit(AT_CALL(fchownat, dirfd, path))) return -1;
    return real_fchownat(dirfd, path, owner, group, flags);
}

SHIM_EXPORT int futimens(int fd, const struct timespec times[2]) {
    RESOLVE(futimens);
    if (hit(FD_CALL(futimens, fd))) return -1;
    return real_futimens(fd, times);
}

SHIM_EXPORT int utimensat(int dirfd, const char *path, const struct timespec times[2],
                          int flags) {
    RESOLVE(utimensat);
    if (hit(AT_CALL(utimensat, dirfd, path))) return -1;
    return real_utimensat(dirfd, path, times, flags);
}

SHIM_EXPORT ssize_t copy_file_range(int in, off64_t *inOffset, int out, off64_t *outOffset,
                                    size_t length, unsigned int flags) {
    RESOLVE(copy_file_range);
    if (hit(FD_CALL(copy_file_range, out))) return -1;
    return real_copy_file_range(in, inOffset, out, outOffset, length, flags);
}

SHIM_EXPORT ssize_t sendfile(int out, int in, off_t *offset, size_t count) {
    RESOLVE(sendfile);
    if (hit(FD_CALL(sendfile, out))) return -1;
    return real_sendfile(out, in, offset, count);
}

SHIM_EXPORT ssize_t sendfile64(int out, int in, off64_t *offset, size_t count) {
    RESOLVE(sendfile64);
    if (hit(FD_CALL(sendfile64, out))) return -1;
    return real_sendfile64(out, in, offset, count);
}

SHIM_EXPORT int close(int fd) {
    if (resolving) return (int)syscall(SYS_close, fd);
    RESOLVE(close);
    // Described before the descriptor goes: afterwards /proc no longer knows its path.
    if (!hit(FD_CALL(close, fd))) return real_close(fd);
    const int error = errno;
    real_close(fd);
    errno = error;
    return -1;
}
