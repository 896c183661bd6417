// Ways to make file writes fail part-way, for tests that check that a failed
// operation loses nothing.
//
// FileSizeLimit: while it lives, no file of this process may grow beyond a
// number of bytes (RLIMIT_FSIZE); a write past it fails with EFBIG, as a full
// disk would fail it. Works for any user.
//
// SmallTmpfs: a tmpfs of a few KB mounted on a folder, a real full disk.
// Needs root (or the capability to mount); available() says whether it came.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace hardening {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool ok() const { return ok_; }

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = SIG_DFL;
    bool ok_ = false;
};

class SmallTmpfs {
public:
    SmallTmpfs(const std::string &folder, size_t bytes) : folder_(folder) {
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ =
            ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;
    bool available() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

} // namespace hardening
