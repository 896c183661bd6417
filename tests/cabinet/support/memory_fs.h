// A memory file system behind the cabinet host callbacks, so that the reader
// and the decoders run in tests without touching disk. The callbacks are plain
// functions; they act on the MemoryFs constructed last (and still alive).
//
//   MemoryFs fs;
//   fs.files["a.cab"] = cabwriter::writeCabinet(spec);
//   CabContext *ctx = CabMakeContext(MemoryFs::alloc, MemoryFs::release, MemoryFs::open, ...);
#pragma once

#include "cab_callbacks.h"
#include "cab_reader.h"
#include "decompressor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class MemoryFs {
public:
    MemoryFs();
    ~MemoryFs();
    MemoryFs(const MemoryFs &) = delete;
    MemoryFs &operator=(const MemoryFs &) = delete;

    // Named files; handles refer to these vectors while open.
    std::map<std::string, std::vector<uint8_t>> files;

    // Faults on demand.
    long failAllocAfter = -1;       // that many allocations succeed, later ones fail
    std::set<std::string> failOpen; // names whose open fails
    bool failSpillOpen = false;     // the "*" spill-file request fails
    bool failClose = false;         // every close reports an error (handle still released)
    long failWriteAfterBytes = -1;  // writes beyond this many bytes in total come out short
    bool viewsLost = false;         // views report that their bytes went missing
    // Views show just the bytes asked for, copied into one buffer per handle
    // that the next view overwrites: every take moves the reader's window, and
    // bytes used after their view has moved on come out wrong.
    bool narrowViews = false;

    // What happened.
    size_t liveAllocations() const { return blocks_.size(); }
    size_t openHandles() const { return handles_.size(); }
    size_t liveViews() const { return viewed_.size(); } // viewed handles not yet ended
    size_t allocations = 0;
    size_t opens = 0;
    size_t spillOpens = 0;
    size_t readCalls = 0;
    uint64_t bytesRead = 0;
    uint64_t bytesWritten = 0;
    std::vector<std::string> openLog; // names in the order opened ("*" for spill files)

    // Host callbacks acting on the current MemoryFs.
    static void *alloc(uint32_t size);
    static void release(void *memory);
    static int open(const char *path, int flags, int mode);
    static int32_t read(int handle, void *buffer, uint32_t count);
    static int32_t write(int handle, const void *buffer, uint32_t count);
    static int close(int handle);
    static int64_t seek(int handle, int64_t offset, int origin);
    static const DecompressorFiles *fileCallbacks();
    // Views of the open files' bytes where they lie (for CabSetViews).
    static const CabViewCallbacks *viewCallbacks();

    static MemoryFs &current();

    // Opens a named file for writing (created, truncated) as a host would in
    // answer to a copy request; -1 when open fails.
    int createForWrite(const std::string &name);

private:
    struct Handle {
        std::vector<uint8_t> *data = nullptr;
        std::unique_ptr<std::vector<uint8_t>> spill; // anonymous spill file
        int64_t position = 0;
        bool writable = false;
    };
    int openImpl(const char *path, int flags);

    MemoryFs *previous_;
    std::map<void *, uint32_t> blocks_;
    std::map<int, Handle> handles_;
    std::set<int> viewed_;
    std::map<int, std::vector<uint8_t>> narrowShown_; // per handle, for narrowViews
    int nextHandle_ = 3;
};
