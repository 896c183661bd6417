// Files, folders, libraries and processes.
//
// Texts: UTF-16 (std::u16string) for every path and argument; they are
// converted to UTF-8 for the file system. Results are 0 for success and an
// errno value otherwise, the counterpart of the Windows system error code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn::platform {

// ---- the running program -------------------------------------------------
std::u16string programPath();      // full path of the running program
std::u16string programFolder();    // its folder, ending with '/'
std::u16string currentDirectory(); // ends with '/'
int setCurrentDirectory(const std::u16string &path);
void sleepMilliseconds(unsigned milliseconds);

// ---- files and folders -----------------------------------------------------
enum class CopyMode { Overwrite, FailIfExists };

// Copies the contents, permission bits and modification time. With
// FailIfExists the copy fails with EEXIST when the destination exists. The
// destination appears whole or not at all (written beside it, then renamed).
int copyFile(const std::u16string &source, const std::u16string &destination, CopyMode mode);
int deleteFile(const std::u16string &path);
int moveFile(const std::u16string &source, const std::u16string &destination); // replaces

// One folder; EEXIST when something of that name exists.
int createFolder(const std::u16string &path);
// A folder with every missing folder on its way; 0 when it already exists.
int createFolderPath(const std::u16string &path);
// An empty folder.
int removeFolder(const std::u16string &path);

bool pathExists(const std::u16string &path);
bool isFolder(const std::u16string &path);

// What an entry is in itself: a link is a Link, whatever it points to.
enum class EntryKind { File, Folder, Link, Other /* pipes, sockets, devices */ };

struct FolderEntry {
    std::u16string name;
    EntryKind kind = EntryKind::File;
};
// What the entry at `path` is, without following a link; nullopt when there is none.
std::optional<EntryKind> entryKindOf(const std::u16string &path);

// The entries of a folder without "." and "..", sorted by name; error gets
// 0 or the errno of the failure. Links are reported, not followed.
std::vector<FolderEntry> listFolder(const std::u16string &path, int *error = nullptr);

// ---- libraries -------------------------------------------------------------
// When a library's code goes away.
enum class LibraryUnload {
    WithTheObject, // when its Library object is destroyed
    // Only when the process ends (RTLD_NODELETE): for a library that works on the
    // caller's event loop, where a timer or object it left behind would otherwise
    // run code that is no longer mapped.
    AtExit,
};

class Library {
public:
    ~Library(); // unloads
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    void *symbol(const char *name) const; // nullptr when missing
    template <typename F> F function(const char *name) const {
        return reinterpret_cast<F>(symbol(name));
    }

private:
    friend std::unique_ptr<Library> openLibrary(const std::string &, std::string *, LibraryUnload);
    explicit Library(void *handle) : handle_(handle) {}
    void *handle_;
};

// Loads a library by path (a name without '/' is taken in the current
// folder, never searched for); nullptr (and the loader's message) on failure.
std::unique_ptr<Library> loadLibrary(const std::u16string &path, std::string *error = nullptr,
                                     LibraryUnload unload = LibraryUnload::WithTheObject);

// Loads by a Windows-style name: "X.dll" (any case of ".dll") is libX.so,
// looked for in the program's own folder first and then by the system's
// search. A name with a '/' is loaded as a path.
std::unique_ptr<Library> loadLibraryByName(const std::u16string &name, std::string *error = nullptr,
                                           LibraryUnload unload = LibraryUnload::WithTheObject);
std::u16string libraryFileName(const std::u16string &windowsName); // "X.dll" → "libX.so"

// ---- processes -------------------------------------------------------------
struct ProcessResult {
    int startError = 0; // 0 when the program started, else an errno value
    int exitCode = -1;  // the exit status; 128 + signal when killed by one
};

// Starts the program (a path, or a name looked up in PATH) with the arguments
// and waits, without a time limit, until it ends.
ProcessResult runProcessAndWait(const std::u16string &program,
                                const std::vector<std::u16string> &arguments);

} // namespace vorn::platform
