#include "folder_tree.h"

#include "text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorn::platform {
namespace {

// The names in an open folder, without "." and "..", sorted. Read before
// anything is removed, since removing while reading may skip entries.
std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> names;
    const int copy = ::dup(folder);
    if (copy < 0) return names;
    DIR *d = ::fdopendir(copy);
    if (!d) {
        ::close(copy);
        return names;
    }
    while (const dirent *e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

class TreeRemover {
public:
    TreeRemover(dev_t device, const TreeStepHook &hook) : device_(device), hook_(hook) {}

    // Removes every entry of the open folder that can be removed.
    void empty(int folder) {
        if (hook_) hook_(TreeStep::FolderOpened, {});
        for (const std::string &name : namesIn(folder)) {
            if (hook_) hook_(TreeStep::Entry, utf8ToUtf16(name));
            removeEntry(folder, name);
        }
    }

private:
    void removeEntry(int folder, const std::string &name) {
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        if (!S_ISDIR(st.st_mode)) {
            ::unlinkat(folder, name.c_str(), 0); // files, links, pipes: the name only
            return;
        }
        if (st.st_dev != device_) return; // a mount point: its contents are not ours
        const int sub =
            ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) return;
        // Checked again on the handle: the name may have been swapped meanwhile.
        struct stat opened {};
        if (::fstat(sub, &opened) == 0 && opened.st_dev == device_ && opened.st_ino == st.st_ino)
            empty(sub);
        ::close(sub);
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }

    dev_t device_;
    const TreeStepHook &hook_;
};

} // namespace

int removeTree(const std::u16string &folder, const TreeStepHook &hook) {
    std::string path = utf16ToUtf8(folder);
    // A trailing '/' would make the system follow a link at the end of the path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno;
    if (S_ISLNK(st.st_mode)) return ::unlink(path.c_str()) == 0 ? 0 : errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    // The system's root is never a tree to remove, whatever path led to it
    // ("/", "/tmp/..", a damaged record of an installation folder).
    struct stat root {};
    if (::stat("/", &root) == 0 && root.st_dev == opened.st_dev && root.st_ino == opened.st_ino) {
        ::close(fd);
        return EBUSY;
    }
    TreeRemover(opened.st_dev, hook).empty(fd);
    ::close(fd);
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

} // namespace vorn::platform
