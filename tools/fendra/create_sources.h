// The files that `fendra create` stores: each path given is looked up (below
// the base folder of -C when there is one), folders are walked recursively in
// name order, and every regular file becomes an entry with its stored name,
// size, date, time and attributes. Symbolic links are refused unless they
// are to be followed; FIFOs, devices and sockets are always refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SourceFile {
    std::string path; // where the file is, for messages
    // How it is opened again to be read: the path given (or the -C folder
    // and the path given), which the user named and may pass through links,
    // and below it the names the walk found ('/' between them; empty for a
    // file given itself). Without -L these are opened one by one relative
    // to their folder and never through a link, so that a folder swapped for
    // a link after the walk cannot lead the read elsewhere.
    std::string root, relative;
    std::string storedName; // the entry's name, backslashes between folders
    uint64_t size = 0;      // as found while walking
    uint16_t date = 0, time = 0, attributes = 0;
};

struct SourceOptions {
    std::string baseFolder; // -C: paths are looked up and named relative to it
    bool followSymlinks = false;
    // Files left out when met (compared as files, not names): the cabinets the
    // new ones replace, which would otherwise be stored in them.
    std::vector<std::string> leaveOut;
};

struct SourceList {
    std::vector<SourceFile> files;
    // One line per path that cannot be stored, naming it and the reason.
    std::vector<std::string> problems;
};

SourceList collectSources(const std::vector<std::string> &paths, const SourceOptions &options);

// The stored name of a given path: its components joined with backslashes,
// leading '/', empty and "." components dropped. Returns why it cannot be
// stored (empty when it can): a ".." component would lead outside the folder
// the cabinet is extracted to, a backslash would split a name in two.
std::string storedNameOf(const std::string &path, std::string *name);

// Entry attributes: archive, read-only when the owner may not write,
// UTF-8 (0x80) when the stored name is not plain ASCII.
uint16_t entryAttributes(unsigned mode, const std::string &storedName);
