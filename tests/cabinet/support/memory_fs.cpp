/*
 * Simulates a file system and heap in memory, so code that takes host callbacks can run without
 * disk and with faults injected on demand. The static callbacks find their state through
 * current(), which is the most recently constructed MemoryFs still alive. Each open handle points
 * at either a named vector in files or a private spill vector, and keeps its own position and
 * writability. Allocations, handles and views are tracked in maps and sets so that tests can count
 * what remains live afterwards.
 */
#include "memory_fs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {
// Top of a stack of live instances; each instance links to the one it hides through previous_.
MemoryFs *g_current = nullptr;
}

// Instances must be destroyed in reverse order of construction, or g_current is restored to a dead
// object.
MemoryFs::MemoryFs() : previous_(g_current) {
    g_current = this;
}

MemoryFs::~MemoryFs() {
    // Blocks the code under test never released are freed here, so leak checks must call
    // liveAllocations() before destruction.
    for (auto &[memory, size] : blocks_)
        std::free(memory);
    g_current = previous_;
}

MemoryFs &MemoryFs::current() {
    if (!g_current) throw std::logic_error("no MemoryFs is alive");
    return *g_current;
}

void *MemoryFs::alloc(uint32_t size) {
    MemoryFs &fs = current();
    // With failAllocAfter set to 2, the first two calls succeed and every later call returns
    // nullptr; a failed call does not add to allocations.
    if (fs.failAllocAfter >= 0 && long(fs.allocations) >= fs.failAllocAfter) return nullptr;
    ++fs.allocations;
    // A size of zero still gets a real block, which is recorded with size 0.
    void *memory = std::malloc(size ? size : 1);
    if (memory) fs.blocks_[memory] = size;
    return memory;
}

void MemoryFs::release(void *memory) {
    if (!memory) return;
    MemoryFs &fs = current();
    auto it = fs.blocks_.find(memory);
    // Releasing a pointer this instance did not hand out throws instead of freeing it.
    if (it == fs.blocks_.end()) throw std::logic_error("free of memory not allocated here");
    fs.blocks_.erase(it);
    std::free(memory);
}

int MemoryFs::openImpl(const char *path, int flags) {
    ++opens;
    Handle handle;
    handle.writable = (flags & (cabOpenWriteOnly | cabOpenReadWrite)) != 0;
    // The path "*" asks for an anonymous spill file that belongs to the handle and disappears when
    // the handle closes.
    if (path[0] == '*' && path[1] == '\0') {
        openLog.push_back("*");
        ++spillOpens;
        if (failSpillOpen) return -1;
        handle.spill = std::make_unique<std::vector<uint8_t>>();
        handle.data = handle.spill.get();
    } else {
        std::string name = path;
        openLog.push_back(name);
        // The name is logged before the injected failure, so openLog also records opens that
        // failed.
        if (failOpen.count(name)) return -1;
        auto it = files.find(name);
        if (it == files.end()) {
            if (!(flags & cabOpenCreate)) return -1;
            it = files.emplace(name, std::vector<uint8_t>{}).first;
        } else if ((flags & cabOpenCreate) && (flags & cabOpenExclusive)) {
            return -1;
        }
        if (flags & cabOpenTruncate) it->second.clear();
        handle.data = &it->second;
    }
    // Ids start at 3 and are never reused.
    int id = nextHandle_++;
    handles_.emplace(id, std::move(handle));
    return id;
}

// The mode argument is ignored.
int MemoryFs::open(const char *path, int flags, int) {
    return current().openImpl(path, flags);
}

int MemoryFs::createForWrite(const std::string &name) {
    return openImpl(name.c_str(), cabOpenWriteOnly | cabOpenCreate | cabOpenTruncate);
}

int32_t MemoryFs::read(int id, void *buffer, uint32_t count) {
    MemoryFs &fs = current();
    auto it = fs.handles_.find(id);
    if (it == fs.handles_.end()) return -1;
    Handle &h = it->second;
    ++fs.readCalls;
    // A position past the end, reached through seek, gives 0 available bytes, so the read returns
    // 0.
    int64_t available = std::max<int64_t>(0, int64_t(h.data->size()) - h.position);
    uint32_t n = uint32_t(std::min<int64_t>(available, count));
    if (n) std::memcpy(buffer, h.data->data() + h.position, n);
    h.position += n;
    fs.bytesRead += n;
    return int32_t(n);
}

int32_t MemoryFs::write(int id, const void *buffer, uint32_t count) {
    MemoryFs &fs = current();
    auto it = fs.handles_.find(id);
    if (it == fs.handles_.end() || !it->second.writable) return -1;
    Handle &h = it->second;
    uint32_t n = count;
    // With failWriteAfterBytes set to 10 and 8 bytes already written, a 5-byte write stores 2 and
    // returns 2.
    if (fs.failWriteAfterBytes >= 0) {
        int64_t room = std::max<int64_t>(0, fs.failWriteAfterBytes - int64_t(fs.bytesWritten));
        n = uint32_t(std::min<int64_t>(room, count));
    }
    // Writing after a seek past the end zero-fills the gap.
    if (h.data->size() < size_t(h.position) + n) h.data->resize(size_t(h.position) + n);
    if (n) std::memcpy(h.data->data() + h.position, buffer, n);
    h.position += n;
    fs.bytesWritten += n;
    return int32_t(n);
}

int MemoryFs::close(int id) {
    MemoryFs &fs = current();
    // The handle is removed even when failClose makes the result -1.
    if (!fs.handles_.erase(id)) return -1;
    return fs.failClose ? -1 : 0;
}

int64_t MemoryFs::seek(int id, int64_t offset, int origin) {
    MemoryFs &fs = current();
    auto it = fs.handles_.find(id);
    if (it == fs.handles_.end()) return -1;
    // Any origin other than current is treated as an absolute offset; end-relative seeks return
    // -1.
    int64_t target = origin == cabSeekCurrent ? it->second.position + offset : offset;
    if (origin != cabSeekSet && origin != cabSeekCurrent) return -1;
    if (target < 0) return -1;
    it->second.position = target;
    return target;
}

const CabViewCallbacks *MemoryFs::viewCallbacks() {
    static const CabViewCallbacks views{
        [](int id, uint64_t offset, uint32_t count, uint32_t *available) -> const uint8_t * {
            MemoryFs &fs = current();
            auto it = fs.handles_.find(id);
            if (it == fs.handles_.end()) return nullptr;
            const std::vector<uint8_t> &data = *it->second.data;
            // offset is checked first, so size minus offset cannot underflow.
            if (offset > data.size() || count > data.size() - offset) return nullptr;
            fs.viewed_.insert(id);
            if (fs.narrowViews) {
                // Allocated once, so that earlier views' pointers see the new bytes.
                std::vector<uint8_t> &shown = fs.narrowShown_[id];
                if (shown.empty() || shown.size() < count)
                    shown.resize(std::max<size_t>(count, 1 << 17));
                std::copy_n(data.begin() + long(offset), count, shown.begin());
                *available = count;
                return shown.data();
            }
            *available = uint32_t(data.size() - offset);
            return data.data() + offset;
        },
        [](int) { return current().viewsLost ? 0 : 1; },
        [](int id) {
            // Ending a view forgets the handle's narrow buffer, so a later narrow view allocates a
            // new one.
            current().viewed_.erase(id);
            current().narrowShown_.erase(id);
        }};
    return &views;
}

const DecompressorFiles *MemoryFs::fileCallbacks() {
    static const DecompressorFiles files{MemoryFs::open,  MemoryFs::read, MemoryFs::write,
                                         MemoryFs::close, MemoryFs::seek, nullptr};
    return &files;
}
