// Files written below a destination folder without ever leaving it, and
// without losing what was there before.
//
// - Every folder on the way to an output is opened beneath a descriptor of
//   the destination and never through a link: openat2 with
//   RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it, otherwise
//   one component at a time with O_NOFOLLOW | O_DIRECTORY and mkdirat. A link
//   in a folder part of a name fails that output with a clear reason. The
//   destination itself may be a link: the user named it.
// - Only folders and regular files are ever opened, always with O_NONBLOCK,
//   so a FIFO in the destination cannot stop the extraction.
// - An output is written to a fresh temporary file in its own folder and
//   renamed over its name only when complete, after its time and mode are
//   set. A failure part-way leaves the previous file untouched; an existing
//   link at the name is replaced, never written through.
#pragma once

#include "common/replacing_file.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

class OutputTree {
public:
    // Creates destination (and its missing parents) when needed and opens it.
    explicit OutputTree(const std::string &destination);
    ~OutputTree();
    OutputTree(const OutputTree &) = delete;
    OutputTree &operator=(const OutputTree &) = delete;

    // False (with the reason in error()) when the destination cannot be used.
    bool ok() const { return root_ >= 0; }
    const std::string &error() const { return error_; }

    // Opens the folder that holds relative ('/'-separated, already checked to
    // stay below the destination), creating missing folders. The descriptor
    // (the caller's to close) or -1 with the reason in *why.
    int openFolderOf(const std::string &relative, std::string *why) const;

    // Tests only: walk component by component even where openat2 exists.
    static void useOpenat2ForTests(bool use);

private:
    int root_ = -1;
    std::string error_;
};

// One output being written: a temporary file beside its final name (the
// replacement itself is common/replacing_file.h's).
class PendingFile {
public:
    // Takes ownership of folder (a descriptor from openFolderOf).
    PendingFile(int folder, std::string leaf) : file_(folder, std::move(leaf), ".fendra-") {}

    // Creates the temporary file; false with the reason in *why.
    bool create(std::string *why);
    int fd() const { return file_.fd(); }

    // Sets the modification time from the MS-DOS date and time (left alone
    // when out of range) and, for the read-only attribute, clears the write
    // permission; closes the file (a failing close is a write error) and
    // renames it over the final name. False with the reason in *why; the
    // temporary file is then removed.
    bool commit(uint16_t date, uint16_t time, uint16_t attributes, std::string *why);

    // Removes the temporary file; the final name is not touched.
    void abandon() { file_.abandon(); }

private:
    vorn::io::ReplacingFile file_;
};

// What stands at name in folder, as far as replacing it is concerned.
struct ExistingEntry {
    bool exists = false;
    bool regularFile = false;
    bool link = false;
    bool writable = true; // for a regular file: not read-only by its mode bits
    dev_t device = 0;
    ino_t inode = 0;
};
ExistingEntry inspectExisting(int folder, const std::string &name);
