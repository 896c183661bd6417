/*
 * Writes a file by staging its whole content in a uniquely named temporary in the same folder and
 * renaming it over the target on commit, so readers see either the old file or the new one.
 * stageWholeFile opens the folder, checks the target, creates the temporary, copies the old
 * permission bits and writes the data; replaceWholeFile then commits with fsync. ReplacingFile
 * owns the folder descriptor and the temporary, and abandon, run on a failed commit and by the
 * destructor, closes and unlinks the temporary.
 */
#include "replacing_file.h"

#include "file_kind.h"
#include "write_all.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::io {

bool isReadOnlyMode(mode_t mode) {
    // 0444 and 0400 count as read-only; 0644 does not.
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

ReplacingFile::ReplacingFile(int folder, std::string name, const char *prefix)
    : folder_(folder), name_(std::move(name)), prefix_(prefix) {}

ReplacingFile::~ReplacingFile() {
    abandon();
    if (folder_ >= 0) ::close(folder_);
}

bool ReplacingFile::create(mode_t mode, std::string *why) {
    // The counter is shared by every instance, so each attempt draws a new suffix.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        const unsigned mix = unsigned(::getpid()) * 2654435761u ^ (++counter * 40503u) ^
                             unsigned(uintptr_t(this) >> 4);
        std::snprintf(suffix, sizeof suffix, "%08x", mix);
        const std::string name = prefix_ + suffix;
        // O_EXCL with O_NOFOLLOW makes an existing name or a planted link fail instead of being
        // reused; EEXIST then tries another suffix.
        fd_ = ::openat(folder_, name.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            temporary_ = name;
            return true;
        }
        // Any other error, or a hundred collisions, ends the attempts and reports the last errno.
        if (errno != EEXIST) break;
    }
    *why = std::string("cannot be written: ") + std::strerror(errno);
    return false;
}

bool ReplacingFile::commit(bool sync, std::string *why) {
    // An fsync failure is reported before a close failure, and a close interrupted by EINTR does
    // not count as one.
    const bool synced = !sync || ::fsync(fd_) == 0;
    const int syncError = errno;
    const int closed = ::close(fd_);
    const int closeError = errno;
    // The descriptor is gone either way, so abandon must not close it again.
    fd_ = -1;
    if (!synced || (closed != 0 && closeError != EINTR)) {
        *why = std::string("cannot be written: ") + std::strerror(synced ? closeError : syncError);
        abandon();
        return false;
    }
    if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
        *why = std::string("cannot be replaced: ") + std::strerror(errno);
        abandon();
        return false;
    }
    // The temporary name now belongs to the target; clearing it keeps abandon from unlinking the
    // new file.
    temporary_.clear();
    return true;
}

void ReplacingFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // After a successful commit temporary_ is empty, so nothing is unlinked.
    if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
}

std::string whyNotReplaceable(int folder, const std::string &name) {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW inspects a link itself; a missing file is accepted because it will be
    // created.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::string() : std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link; it is not written through (name the file it points to, or "
               "remove the link)";
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (!S_ISREG(st.st_mode))
        return std::string("is ") + specialFileKind(st.st_mode) + ", not a regular file";
    // Only the mode bits are checked here.
    if (isReadOnlyMode(st.st_mode)) return "is read-only";
    return {};
}

namespace {

// The folder part of path ("." for a bare name) and the name in it.
void splitPath(const std::string &path, std::string *folder, std::string *name) {
    // "a/b" gives "a" and "b", "/x" gives "/" and "x", "x" gives "." and "x", and "a/" gives an
    // empty name.
    const size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::unique_ptr<ReplacingFile> stageWholeFile(const std::string &path, const void *data,
                                              std::size_t size, std::string *why) {
    std::string folderPath, name;
    splitPath(path, &folderPath, &name);
    // A trailing slash or a dot name names a folder, not a file to replace.
    if (name.empty() || name == "." || name == "..") {
        *why = "is a folder";
        return nullptr;
    }
    // The folder is the user's choice and may be reached through links.
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        *why = "its folder cannot be opened: " + std::string(std::strerror(errno));
        return nullptr;
    }
    // From here the ReplacingFile owns folder, so every early return closes it and removes any
    // temporary.
    auto file = std::make_unique<ReplacingFile>(folder, name, ".vorn-");
    *why = whyNotReplaceable(folder, name);
    if (!why->empty()) return nullptr;
    struct stat old {};
    const bool existed = ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    // Created 0666 and narrowed by the umask; for an existing file only its permission bits for
    // owner, group and others are copied, not setuid, setgid or sticky.
    if (!file->create(0666, why)) return nullptr;
    if (existed && ::fchmod(file->fd(), old.st_mode & 0777) != 0) {
        *why = std::string("its permissions cannot be kept: ") + std::strerror(errno);
        return nullptr;
    }
    // A short count fails the staging, and the temporary goes with file.
    if (writeAll(file->fd(), data, size) != size) {
        *why = std::string("cannot be written: ") + std::strerror(errno);
        return nullptr;
    }
    return file;
}

bool replaceWholeFile(const std::string &path, const void *data, std::size_t size,
                      std::string *why) {
    // Syncing before the rename puts the data on disk before the new name makes it visible.
    std::unique_ptr<ReplacingFile> file = stageWholeFile(path, data, size, why);
    // A failed stage returns nullptr with why already set.
    return file && file->commit(true, why);
}

} // namespace vorn::io
