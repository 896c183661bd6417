#include "output_tree.h"

#include "output_files.h"

#include "common/open_beneath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool g_useOpenat2 = true;

std::string reasonOf(int error) {
    return std::strerror(error);
}

int closeRetainingErrno(int fd) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

// Why component name in folder cannot be entered.
std::string notAFolder(int folder, const std::string &shown, int error) {
    struct stat st {};
    if (::fstatat(folder, shown.substr(shown.rfind('/') + 1).c_str(), &st, AT_SYMLINK_NOFOLLOW) ==
            0 &&
        S_ISLNK(st.st_mode))
        return "'" + shown + "' is a link; outputs are never written through links";
    if (error == ENOTDIR || error == ELOOP) return "'" + shown + "' is not a folder";
    return "folder '" + shown + "' cannot be opened: " + reasonOf(error);
}

// Component by component: enter each folder without following links,
// creating it when missing.
int walkBeneath(int root, const std::string &folder, std::string *why) {
    int at = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    if (at < 0) {
        *why = "the destination cannot be opened: " + reasonOf(errno);
        return -1;
    }
    size_t start = 0;
    while (start < folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos) end = folder.size();
        const std::string part = folder.substr(start, end - start);
        const std::string shown = folder.substr(0, end);
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int next = ::openat(at, part.c_str(), flags);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(at, part.c_str(), 0777) != 0 && errno != EEXIST) {
                *why = "folder '" + shown + "' cannot be created: " + reasonOf(errno);
                return closeRetainingErrno(at);
            }
            next = ::openat(at, part.c_str(), flags);
        }
        if (next < 0) {
            *why = notAFolder(at, shown, errno);
            return closeRetainingErrno(at);
        }
        ::close(at);
        at = next;
        start = end + 1;
    }
    return at;
}

// Creates path and its missing parents, following links: the destination is
// the user's choice.
void createDestination(const std::string &path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        if (path[slash - 1] != '/') ::mkdir(path.substr(0, slash).c_str(), 0777);
    ::mkdir(path.c_str(), 0777);
}

} // namespace

void OutputTree::useOpenat2ForTests(bool use) {
    g_useOpenat2 = use;
}

OutputTree::OutputTree(const std::string &destination) {
    const std::string path = destination.empty() ? "." : destination;
    createDestination(path);
    root_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (root_ < 0) error_ = "the destination cannot be opened: " + reasonOf(errno);
}

OutputTree::~OutputTree() {
    if (root_ >= 0) ::close(root_);
}

int OutputTree::openFolderOf(const std::string &relative, std::string *why) const {
    const size_t slash = relative.rfind('/');
    if (slash == std::string::npos) {
        int fd = ::fcntl(root_, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) *why = "the destination cannot be opened: " + reasonOf(errno);
        return fd;
    }
    const std::string folder = relative.substr(0, slash);
    if (g_useOpenat2) {
        int fd = vorn::io::openBeneath(root_, folder, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
        if (fd >= 0) return fd;
        // A link on the way: the walk names it. Missing folders: the walk
        // creates them.
    }
    return walkBeneath(root_, folder, why);
}

bool PendingFile::create(std::string *why) {
    if (file_.create(0666, why)) return true;
    *why = "'" + file_.name() + "' " + *why;
    return false;
}

bool PendingFile::commit(uint16_t date, uint16_t time, uint16_t attributes, std::string *why) {
    int64_t seconds = 0;
    if (outputfiles::dosToUnixTime(date, time, &seconds)) {
        struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), 0}};
        ::futimens(fd(), times);
    }
    struct stat st {};
    if ((attributes & 0x01) && ::fstat(fd(), &st) == 0) ::fchmod(fd(), st.st_mode & ~mode_t(0222));
    // Outputs are not flushed one by one: a cabinet of many small files
    // would wait for the disk at each; after a crash it can be run again.
    if (file_.commit(false, why)) return true;
    *why = "'" + file_.name() + "' " + *why;
    return false;
}

ExistingEntry inspectExisting(int folder, const std::string &name) {
    ExistingEntry entry;
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return entry;
    entry.exists = true;
    entry.regularFile = S_ISREG(st.st_mode);
    entry.link = S_ISLNK(st.st_mode);
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    // By the mode bits, not access(): root may write to anything, and its
    // extraction replaced read-only files without a word.
    if (entry.regularFile) entry.writable = !vorn::io::isReadOnlyMode(st.st_mode);
    return entry;
}
