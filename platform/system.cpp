/*
 * Carries out the platform layer's file, folder, library and process operations on POSIX,
 * converting each UTF-16 path to UTF-8 before the system call and reporting failures as errno
 * values, with 0 for success. copyFile writes beside its destination and then links or renames the
 * copy into place, and moveFile falls back on it when a rename crosses file systems. Both
 * path-based library loaders end in openLibrary's dlopen, and runProcessAndWait spawns a program
 * and blocks until waitpid reports its end.
 */
#include "system.h"

#include "file_helpers.h"
#include "text_encoding.h"

#include "common/write_all.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace vorn::platform {

namespace {

std::string narrow(const std::u16string &s) {
    return utf16ToUtf8(s);
}

EntryKind kindOf(mode_t mode) {
    return S_ISDIR(mode)   ? EntryKind::Folder
           : S_ISLNK(mode) ? EntryKind::Link
           : S_ISREG(mode) ? EntryKind::File
                           : EntryKind::Other;
}

} // namespace

std::u16string programPath() {
    char buffer[PATH_MAX];
    // One byte is kept spare and the length comes from readlink's result, since readlink adds no
    // terminating NUL; a failure gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return utf8ToUtf16(std::string_view(buffer, static_cast<std::size_t>(n)));
}

std::u16string programFolder() {
    return utf8ToUtf16(folderOf(narrow(programPath())));
}

std::u16string currentDirectory() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return {};
    std::string dir = buffer;
    // The root "/" already ends in a slash; any other folder gets one, so "/home/u" becomes
    // "/home/u/".
    if (dir.back() != '/') dir.push_back('/');
    return utf8ToUtf16(dir);
}

int setCurrentDirectory(const std::u16string &path) {
    return chdir(narrow(path).c_str()) == 0 ? 0 : errno;
}

void sleepMilliseconds(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int copyFile(const std::u16string &source, const std::u16string &destination, CopyMode mode) {
    const std::string src = narrow(source), dst = narrow(destination);
    // Not blocking: opening a named pipe would otherwise wait for a writer forever.
    int in = open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return errno;
    struct stat st {};
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        int e = S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? errno : EINVAL;
        close(in);
        return e;
    }
    if (mode == CopyMode::FailIfExists && access(dst.c_str(), F_OK) == 0) {
        close(in);
        return EEXIST;
    }
    // Write beside the destination, then move it into place.
    const BesideCopy copy = copyBeside(in, st, dst, CopyKeeps{false, true});
    close(in);
    if (copy.error) return copy.error;
    const std::string &temp = copy.name;
    int error = 0;
    if (mode == CopyMode::FailIfExists) {
        // link() fails when the name exists, so a file that appeared
        // meanwhile is not replaced either.
        if (link(temp.c_str(), dst.c_str()) != 0) error = errno;
        // File systems without hard links: the closest safe step.
        if ((error == EPERM || error == EOPNOTSUPP) && access(dst.c_str(), F_OK) != 0)
            error = rename(temp.c_str(), dst.c_str()) == 0 ? 0 : errno;
    } else if (rename(temp.c_str(), dst.c_str()) != 0) {
        error = errno;
    }
    // After a link, the temporary name is a second name of the destination and is removed here;
    // after a successful rename it no longer exists, and this call fails without changing the
    // result.
    unlink(temp.c_str());
    return error;
}

int deleteFile(const std::u16string &path) {
    return unlink(narrow(path).c_str()) == 0 ? 0 : errno;
}

int moveFile(const std::u16string &source, const std::u16string &destination) {
    if (rename(narrow(source).c_str(), narrow(destination).c_str()) == 0) return 0;
    // Only a cross-file-system rename (EXDEV) is retried as an overwriting copy followed by
    // deleting the source; a failed copy leaves the source in place.
    if (errno != EXDEV) return errno;
    int error = copyFile(source, destination, CopyMode::Overwrite);
    return error ? error : deleteFile(source);
}

int createFolder(const std::u16string &path) {
    return mkdir(narrow(path).c_str(), 0755) == 0 ? 0 : errno;
}

int createFolderPath(const std::u16string &path) {
    std::string dir = narrow(path);
    // Each prefix ending before a '/', and then the whole path, is created in turn, starting at 1
    // so that a leading '/' gives no empty name: "/a/b" makes "/a", then "/a/b".
    for (std::size_t i = 1; i <= dir.size(); ++i) {
        if (i < dir.size() && dir[i] != '/') continue;
        std::string part = dir.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return errno;
    }
    // EEXIST is accepted on the way, so this check tells an existing folder from a file of that
    // name.
    return isFolder(path) ? 0 : ENOTDIR;
}

int removeFolder(const std::u16string &path) {
    return rmdir(narrow(path).c_str()) == 0 ? 0 : errno;
}

std::optional<EntryKind> entryKindOf(const std::u16string &path) {
    struct stat st {};
    if (lstat(narrow(path).c_str(), &st) != 0) return std::nullopt;
    return kindOf(st.st_mode);
}

bool pathExists(const std::u16string &path) {
    struct stat st {};
    return lstat(narrow(path).c_str(), &st) == 0;
}

bool isFolder(const std::u16string &path) {
    struct stat st {};
    return stat(narrow(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<FolderEntry> listFolder(const std::u16string &path, int *error) {
    std::vector<FolderEntry> entries;
    std::string dir = narrow(path);
    DIR *d = opendir(dir.c_str());
    if (!d) {
        if (error) *error = errno;
        return entries;
    }
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st {};
        EntryKind kind = EntryKind::Other;
        // Looked up relative to the open folder without following links, so a link is reported as
        // Link; an entry whose stat fails keeps Other.
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) kind = kindOf(st.st_mode);
        entries.push_back(FolderEntry{utf8ToUtf16(e->d_name), kind});
    }
    closedir(d);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry &a, const FolderEntry &b) { return a.name < b.name; });
    if (error) *error = 0;
    return entries;
}

Library::~Library() {
    if (handle_) dlclose(handle_);
}

void *Library::symbol(const char *name) const {
    return dlsym(handle_, name);
}

// dlopen's search rules apply to `file`: a name without '/' is searched for.
std::unique_ptr<Library> openLibrary(const std::string &file, std::string *error,
                                     LibraryUnload unload) {
    // RTLD_NODELETE keeps the code mapped after dlclose, so with AtExit the Library object can
    // still be destroyed.
    const int keep = unload == LibraryUnload::AtExit ? RTLD_NODELETE : 0;
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at
    // first call; RTLD_LOCAL keeps this library's symbols out of later lookups.
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | keep);
    if (!handle) {
        if (error) *error = dlerror();
        return nullptr;
    }
    return std::unique_ptr<Library>(new Library(handle));
}

std::unique_ptr<Library> loadLibrary(const std::u16string &path, std::string *error,
                                     LibraryUnload unload) {
    std::string file = narrow(path);
    // A bare name would make dlopen search the system folders; a path is meant.
    if (file.find('/') == std::string::npos) file = "./" + file;
    return openLibrary(file, error, unload);
}

std::u16string libraryFileName(const std::u16string &windowsName) {
    // The size must exceed 4 so that ".dll" alone is kept whole: "Tool.DLL" gives "libTool.so",
    // but ".dll" gives "lib.dll.so".
    std::u16string base = windowsName;
    if (base.size() > 4 &&
        equalsIgnoreCase(std::u16string_view(base).substr(base.size() - 4), u".dll"))
        base.resize(base.size() - 4);
    return u"lib" + base + u".so";
}

std::unique_ptr<Library> loadLibraryByName(const std::u16string &name, std::string *error,
                                           LibraryUnload unload) {
    if (name.find(u'/') != std::u16string::npos) return loadLibrary(name, error, unload);
    std::u16string file = libraryFileName(name);
    // programFolder() ends with '/', so the file name joins it directly; the file is loaded as a
    // path only when it exists there, otherwise the bare name goes to dlopen's own search.
    std::u16string beside = programFolder() + file;
    if (pathExists(beside)) return loadLibrary(beside, error, unload);
    return openLibrary(narrow(file), error, unload);
}

ProcessResult runProcessAndWait(const std::u16string &program,
                                const std::vector<std::u16string> &arguments) {
    ProcessResult result;
    std::vector<std::string> words;
    words.push_back(narrow(program));
    for (const auto &a : arguments)
        words.push_back(narrow(a));
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks the name up in PATH when it holds no '/', and it returns its error number
    // rather than setting errno.
    int rc = posix_spawnp(&pid, words[0].c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        result.startError = rc;
        return result;
    }
    int status = 0;
    // A wait interrupted by a signal is repeated; any other failure is reported as startError.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.startError = errno;
            return result;
        }
    }
    // A program killed by a signal reports 128 plus its number, as shells do, so SIGKILL (9) gives
    // 137; otherwise exitCode keeps -1.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exitCode = 128 + WTERMSIG(status);
    return result;
}

} // namespace vorn::platform
