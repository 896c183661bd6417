// Files replaced whole, never torn: the new content goes to a fresh file
// beside the final name, and only a complete file is renamed over it. The
// rename is atomic, so at every moment the name holds either the previous
// file, whole, or the new one, whole; a failure part-way (a full disk, a
// signal, a crash) leaves the previous file as it was and at worst a
// temporary file beside it.
//
// What stands at the final name is never opened: the temporary file is made
// with O_EXCL | O_NOFOLLOW, and the rename replaces the name itself, so a
// symbolic link there is replaced, not written through, and a FIFO there
// cannot block the writer. Extraction writes its outputs this way
// (cabinet/fendra/output_tree.h); `fendra create` and `regedit -e` write
// their one named file through replaceWholeFile, which also refuses anything
// but a regular file at the name.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>

namespace vorn::io {

// A file is read-only when nobody may write to it by its mode. Decided by the
// mode bits rather than access(): for root access() always grants writing,
// and a read-only file would then be replaced without a word.
bool isReadOnlyMode(mode_t mode);

// One replacement under way: a temporary file in a folder, to be renamed over
// a name in that folder.
class ReplacingFile {
public:
    // folder: a descriptor of the folder that holds name, owned from now on.
    // prefix: the start of the temporary file's name (".fendra-").
    ReplacingFile(int folder, std::string name, const char *prefix);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Creates the temporary file with mode (narrowed by the umask); false
    // with the reason in *why ("cannot be written: ...", to follow the name).
    bool create(mode_t mode, std::string *why);
    int fd() const { return fd_; }
    const std::string &name() const { return name_; }

    // Closes the temporary file (a failing close is a write error; with sync
    // its bytes are first flushed to the disk, so that a power failure after
    // the rename cannot leave an empty file under the name) and renames it
    // over the name. False with the reason in *why ("cannot be written: ..."
    // or "cannot be replaced: ..."); the temporary file is then removed and
    // the name left alone.
    bool commit(bool sync, std::string *why);

    // Removes the temporary file; the name is not touched.
    void abandon();

private:
    int folder_;
    std::string name_, prefix_, temporary_;
    int fd_ = -1;
};

// Why the regular file at name in folder may not be replaced, or why
// something else stands there: "is a symbolic link; ...", "is a FIFO; ...",
// "is read-only". Empty when the name is free or holds a writable regular
// file. Looks without opening or following anything.
std::string whyNotReplaceable(int folder, const std::string &name);

// Writes bytes as the whole new content of path, following the rules above.
// A regular file at path keeps its permission bits. False with the reason in
// *why, worded to follow the path ("is a FIFO, not a regular file").
bool replaceWholeFile(const std::string &path, const void *data, std::size_t size,
                      std::string *why);

// The first half of replaceWholeFile, for files that should all be replaced
// or none (a cabinet set): the bytes written to a temporary file beside path,
// ready to commit(true). nullptr with the reason in *why.
std::unique_ptr<ReplacingFile> stageWholeFile(const std::string &path, const void *data,
                                              std::size_t size, std::string *why);

} // namespace vorn::io
