/*
 * Gathers the files `fendra create` stores by walking every given path with one SourceWalk, so the
 * stored-name table, the leave-out set and the problem list span all paths. add derives the stored
 * name with storedNameOf, and visit uses lstat to tell a link, folder, regular file or refused
 * kind apart. walkFolder recurses in sorted child order with a loop guard, and addFile checks the
 * entry limits before recording a SourceFile. A problem never stops the walk: it becomes a message
 * and the next name is taken.
 */
#include "create_sources.h"

#include "cab_format.h"
#include "cab_writer.h"
#include "common/file_kind.h"
#include "name_display.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

// Attribute bit marking a stored name as UTF-8, set by entryAttributes.
constexpr uint16_t kAttrUtf8Name = 0x80;
// The largest size a file entry can state.
constexpr uint64_t kMaxEntrySize = UINT32_MAX;

const char kBackslashInName[] = "its name holds a backslash, which separates folders in a cabinet";

using FileId = std::pair<dev_t, ino_t>;

class SourceWalk {
public:
    // leaveOut paths are identified by device and inode, following links. A path that cannot be
    // stat'ed is simply not left out.
    explicit SourceWalk(const SourceOptions &options) : options_(options) {
        for (const std::string &path : options.leaveOut) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0) leftOut_.insert({st.st_dev, st.st_ino});
        }
    }

    void add(const std::string &given) {
        std::string name;
        // The stored name comes from the path as given, not the -C-joined one, so the -C folder
        // never appears in names.
        const std::string why = storedNameOf(given, &name);
        if (!why.empty()) return problem(given, why);
        std::string path = given;
        if (!options_.baseFolder.empty() && given[0] != '/')
            path = given == "." ? options_.baseFolder : options_.baseFolder + "/" + given;
        // The root is the looked-up path, with no names below it yet.
        visit(path, name, {path, ""});
    }

    // Moves the list out, so take is called once, after every add.
    SourceList take() { return std::move(list_); }

private:
    void problem(const std::string &path, const std::string &why) {
        // Paths are shown escaped: a newline or an escape sequence in a file
        // name must not forge or garble the message lines.
        list_.problems.push_back(escapeName(path) + ": " + why);
    }

    // Where the walk is: the path given and the names below it.
    struct Place {
        std::string root, relative;
        Place below(const std::string &child) const {
            // Example: root "src", relative "a", child "b.txt" gives relative "a/b.txt"; at the
            // root the relative part is just the child.
            return {root, relative.empty() ? child : relative + "/" + child};
        }
    };

    void visit(const std::string &path, const std::string &name, const Place &place) {
        struct stat st {};
        // lstat first, so a link is seen as a link and refused without -L. With -L, stat resolves
        // it and the target's type and size are used from then on.
        if (::lstat(path.c_str(), &st) != 0) {
            problem(path, std::strerror(errno));
            return;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!options_.followSymlinks) {
                problem(path,
                        "is a symbolic link, not stored (give -L to store what it points to)");
                return;
            }
            if (::stat(path.c_str(), &st) != 0) {
                problem(path, std::string("is a symbolic link that cannot be followed: ") +
                                  std::strerror(errno));
                return;
            }
        }
        if (S_ISDIR(st.st_mode)) return walkFolder(path, name, place, st);
        if (S_ISREG(st.st_mode)) return addFile(path, name, place, st);
        problem(path, std::string("is ") + vorn::specialFileKind(st.st_mode) +
                          "; only regular files and folders can be stored");
    }

    void walkFolder(const std::string &path, const std::string &name, const Place &place,
                    const struct stat &st) {
        const FileId id{st.st_dev, st.st_ino};
        // A folder still being walked, with the same device and inode, means this path leads back
        // into itself.
        if (walking_.count(id)) {
            problem(path, "leads back into a folder that contains it (a link loop)");
            return;
        }
        DIR *dir = ::opendir(path.c_str());
        if (!dir) {
            problem(path, std::strerror(errno));
            return;
        }
        // All names are read and the folder closed before recursing, so open directory handles do
        // not pile up with depth. Sorting gives the same entry order on every run.
        std::vector<std::string> children;
        while (const dirent *entry = ::readdir(dir)) {
            std::string child = entry->d_name;
            if (child != "." && child != "..") children.push_back(child);
        }
        ::closedir(dir);
        std::sort(children.begin(), children.end());
        // The id stays in walking_ only while the children are visited, so the same folder reached
        // along separate paths is walked each time.
        walking_.insert(id);
        // Avoids a double slash when the path is "/" or already ends in '/'.
        const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
        for (const std::string &child : children) {
            // A backslash in a child name would split its stored name, so the child is refused
            // here.
            if (child.find('\\') != std::string::npos)
                problem(prefix + child, kBackslashInName);
            else
                visit(prefix + child, name.empty() ? child : name + "\\" + child,
                      place.below(child));
        }
        walking_.erase(id);
    }

    void addFile(const std::string &path, const std::string &name, const Place &place,
                 const struct stat &st) {
        // Checked in order: stored name length, UTF-8, then size up to UINT32_MAX. Any failure
        // records a problem and skips the file.
        if (name.size() > cabfmt::kMaxName)
            return problem(path, "its stored name is longer than 255 bytes");
        if (!vorn::platform::isValidUtf8(name)) return problem(path, "its name is not valid UTF-8");
        if (uint64_t(st.st_size) > kMaxEntrySize)
            return problem(path, "is larger than 4 GB, the most one cabinet entry can hold");
        const FileId id{st.st_dev, st.st_ino};
        // Left-out files, such as the cabinets being written, are skipped without a message.
        if (leftOut_.count(id)) return;
        // The first file to claim a stored name keeps it. A different file under that name is a
        // problem, and the same file met again is dropped.
        auto [it, added] = names_.emplace(name, id);
        if (!added) {
            if (it->second != id)
                problem(path, "is stored under the same name as another file ('" + name + "')");
            return; // the same file given twice is stored once
        }
        SourceFile file;
        file.path = path;
        file.root = place.root;
        file.relative = place.relative;
        file.storedName = name;
        file.size = uint64_t(st.st_size);
        // The entry's DOS date and time come from the file's modification time.
        cabwriter::dosStampOf(int64_t(st.st_mtime), &file.date, &file.time);
        file.attributes = entryAttributes(unsigned(st.st_mode), name);
        list_.files.push_back(std::move(file));
    }

    // A reference to the caller's options, which must outlive the walk.
    const SourceOptions &options_;
    SourceList list_;
    std::set<FileId> leftOut_;            // SourceOptions::leaveOut as found
    std::set<FileId> walking_;            // folders on the current path (loop guard)
    std::map<std::string, FileId> names_; // stored names given out so far
};

} // namespace

// Splits at '/', drops empty and "." parts and joins the rest with backslashes: "./a//b/" gives
// a\b, "/usr/x" gives usr\x, and "a/../b" is refused.
std::string storedNameOf(const std::string &path, std::string *name) {
    name->clear();
    size_t at = 0;
    // at <= size lets the part after the last '/' be read; at then passes the end and the loop
    // stops.
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..")
            return "its stored name would lead outside the folder it is extracted to (a \"..\" "
                   "component); give -C to name it from another folder";
        if (part.find('\\') != std::string::npos) return kBackslashInName;
        if (!name->empty()) *name += '\\';
        *name += part;
    }
    return {};
}

// Example: mode 0444 and a name holding an accented letter give archive, read-only and 0x80, while
// mode 0644 and "a.txt" give archive alone.
uint16_t entryAttributes(unsigned mode, const std::string &storedName) {
    uint16_t attributes = cabfmt::kAttrArchive;
    if (!(mode & S_IWUSR)) attributes |= cabfmt::kAttrReadOnly;
    if (std::any_of(storedName.begin(), storedName.end(),
                    [](char c) { return uint8_t(c) >= 0x80; }))
        attributes |= kAttrUtf8Name;
    return attributes;
}

// Paths are walked in the order given, which sets the order of files and problems and which file
// wins a shared stored name.
SourceList collectSources(const std::vector<std::string> &paths, const SourceOptions &options) {
    SourceWalk walk(options);
    for (const std::string &path : paths)
        walk.add(path);
    return walk.take();
}
