// One extraction session: the counting pass and the extracting pass over a
// cabinet (or a whole cabinet set), shared by the exported Fendra and the
// fendra tool. Where the two differ, an option says so; the library keeps
// its own limits and behaviour (ExtractDriver sets them), the tool passes
// its own.
//
//   ExtractOptions options;               // the tool's defaults
//   options.followWholeSet = true;
//   options.filter = [&](const EntryInfo &e) { return matches(e.name); };
//   ExtractSession session(options, progress);
//   ExtractResult result = session.run("data.cab", "out");
//   for (const std::string &m : result.messages) ...
//
// What every session guarantees, whatever the options:
// - outputs stay below the destination and are never written through links
//   or into anything but a regular file (see output_tree.h); each is renamed
//   into place only when complete, so a failure keeps the previous file;
// - an entry whose output would replace a cabinet of the set being read is
//   refused, with a message, and the others go on;
// - the declared sizes of the entries to be written, each rounded up to the
//   file system's blocks, are added up first; when they exceed the free
//   space of the destination's file system, or the files its free inodes,
//   nothing is written;
// - no entry produces more bytes than it declared;
// - next cabinets are plain file names in the first cabinet's folder, open
//   only as regular files, must carry the set's ID and the next index, and
//   may not come round a second time;
// - names in messages and status lines go through displayName.
#pragma once

#include "progress_sink.h"

#include "common/free_space.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CabViewCallbacks;

// A file entry as the session offers it to the caller's hooks.
struct EntryInfo {
    std::string name; // as stored: backslashes separate folders
    uint32_t size;
    uint16_t date, time, attributes;
    uint16_t folderIndex; // folder or continuation marker
};

// Receives the bytes of each accepted entry instead of a file (fendra -p).
class EntrySink {
public:
    virtual ~EntrySink() = default;
    virtual void begin(const EntryInfo &) {}
    // False stops the extraction as a write error.
    virtual bool write(const uint8_t *data, size_t size) = 0;
    // The entry is complete; false counts as a write error.
    virtual bool end(const EntryInfo &) { return true; }
};

struct ExtractOptions {
    // true: every file of the set from the given cabinet on, each cabinet of
    // the set walked in turn (fendra); an entry continued from a cabinet
    // before the given one is then an error. false: what begins in the given
    // cabinet, following only files that run on into the next cabinets; an
    // entry continued from an earlier cabinet is skipped without an error
    // (Fendra).
    bool followWholeSet = true;
    // Longest output path in bytes with its terminating zero.
    size_t pathLimit = 4096;
    // Decode every accepted entry and write nothing (fendra test).
    bool testOnly = false;
    // The bytes of accepted entries go here instead of files; not owned.
    EntrySink *sink = nullptr;
    // Which entries to write; all when empty.
    std::function<bool(const EntryInfo &)> filter;
    // The name an entry is written under and shown as (backslashes between
    // folders); the stored name when empty (fendra decodes names here).
    std::function<std::string(const EntryInfo &)> entryName;
    // How an entry name appears in status lines and messages.
    std::function<std::string(const std::string &)> displayName;
    // Status line before each file: this prefix and the displayed name.
    std::string statusPrefix;
    // The bar's value before the first file (Fendra keeps it between calls).
    int initialPercentage = 0;
    // true: a first cabinet that cannot be opened or is not a cabinet is
    // reported with the library's two fixed texts ("不能打开 '%s' ",
    // "CabIsCabinet() failed: '%s' 不是CAB压缩文件"), and the extracting pass
    // runs even when the counting pass failed, deciding the result. false:
    // messages name the file and the reader's reason, and a failed counting
    // pass ends the session.
    bool libraryMessages = false;
    // The free space of the destination's file system.
    vorn::FreeSpaceProvider freeSpace = vorn::fileSystemFreeSpace;
    // Where the cabinets' data is used in place instead of read (the tool's
    // mapped cabinets); nullptr: read. Not owned.
    const CabViewCallbacks *views = nullptr;
};

struct ExtractResult {
    bool ok = false;
    uint64_t files = 0, bytes = 0;     // entries written (or tested) and their bytes
    std::vector<std::string> messages; // every failure, also reported to the sink
};

class ExtractSession {
public:
    ExtractSession(ExtractOptions options, ProgressSink &progress);
    ~ExtractSession();

    // The counting pass, the free-space check and the extracting pass.
    // destination is ignored in test mode and with a sink.
    ExtractResult run(const std::string &cabinetPath, const std::string &destination);

    // The counting pass alone, writing nothing, over the whole set: each entry
    // listed in its cabinets is handed to `each`, as listed (the declared size
    // is all that is known of it). A file that runs over several cabinets is
    // listed in each, with the continuation marker in folderIndex. ok is false,
    // with the reason in messages, when a cabinet of the set cannot be read or
    // does not belong to it.
    ExtractResult list(const std::string &cabinetPath,
                       const std::function<void(const EntryInfo &)> &each);

    // Bytes offered by the counting pass, bytes begun so far in the current
    // pass, and the bar's value for the next file.
    uint64_t total() const { return total_; }
    uint64_t running() const { return running_; }
    int percentage() const { return percentage_; }

    class Pass; // one walk of the reader over the cabinets (extract_session.cpp)

private:
    friend class Pass;
    bool runPass(bool extracting, const std::string &cabinetPath);
    bool enoughRoom();
    void report(const std::string &message);

    ExtractOptions options_;
    ProgressSink &progress_;
    std::string destination_;
    ExtractResult result_;
    uint64_t total_ = 0, running_ = 0;
    // The declared size of each file the counting pass found to be written.
    std::vector<uint32_t> counted_;
    int percentage_;
    bool entryFailed_ = false; // an entry was refused and left out
    // Told of each entry the counting pass meets; may be empty.
    std::function<void(const EntryInfo &)> listed_;
    // Identities (device, inode) of the cabinets of the set seen so far.
    std::vector<std::pair<uint64_t, uint64_t>> cabinets_;
};

// Whether a listed entry adds its size when the entries of a whole set are added
// up: a file over several cabinets counts once, where it ends, since a file
// continued from an earlier cabinet may be listed only as continued.
bool countsWhereItEnds(const EntryInfo &entry);

struct CabError;
// The reader's error as "cabErrCorruptCabinet (the cabinet is corrupt)",
// with the version found for cabErrUnknownVersion, and as a read failure
// when the cabinet's bytes could not be read.
std::string describeReaderError(const CabError &error);

// A next-cabinet name that may be followed: a plain file name, looked up in
// the first cabinet's folder; nothing with '/', '\' or "..".
bool isPlainCabinetName(const std::string &name);
