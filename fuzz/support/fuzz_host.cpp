/*
 * Supplies the memory and file callbacks that the cabinet fuzz targets hand to the reader and the
 * decompressors. Memory comes from MemoryFs through guardedAlloc, which aborts on oversized
 * requests and can fail chosen sizes. Handles from openSink live in g_sinks; every file call
 * checks that set first and passes any other handle to MemoryFs. unpackAndCheck builds a fresh
 * reader context twice over these callbacks and aborts on anything left live.
 */
#include "fuzz_host.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace fuzzhost {
namespace {

// Sink handles lie far above the memory file system's own numbering.
constexpr int kFirstSink = 1 << 24;
// A sink handle stays here until close erases it; after that the same number would go to MemoryFs.
std::set<int> g_sinks;
int g_nextSink = kFirstSink;
AllocationRule g_rule;

} // namespace

void *guardedAlloc(uint32_t size) {
    if (size > kAllocationLimit) {
        std::fprintf(stderr, "allocation of %u bytes is above the cabinet limit of %u\n", size,
                     kAllocationLimit);
        std::abort();
    }
    // failSize is checked before the budget, so when both name 4096, every 4096-byte request fails
    // and none uses the budget.
    if (g_rule.failSize && size == g_rule.failSize) return nullptr;
    // With budgetSize 4096 and budget 2, the first two 4096-byte requests reach MemoryFs, and the
    // third and later ones get nullptr.
    if (g_rule.budgetSize && size == g_rule.budgetSize) {
        if (g_rule.budget == 0) return nullptr;
        --g_rule.budget;
    }
    return MemoryFs::alloc(size);
}

void setAllocationRule(const AllocationRule &rule) {
    g_rule = rule;
}

int open(const char *path, int flags, int mode) {
    return MemoryFs::open(path, flags, mode);
}

int32_t read(int handle, void *buffer, uint32_t count) {
    return g_sinks.count(handle) ? -1 : MemoryFs::read(handle, buffer, count);
}

int32_t write(int handle, const void *buffer, uint32_t count) {
    // The full count is reported, so the decoder sees each write succeed while its bytes are
    // dropped.
    if (g_sinks.count(handle)) return int32_t(count);
    return MemoryFs::write(handle, buffer, count);
}

int close(int handle) {
    if (g_sinks.erase(handle)) return 0;
    return MemoryFs::close(handle);
}

int64_t seek(int handle, int64_t offset, int origin) {
    return g_sinks.count(handle) ? -1 : MemoryFs::seek(handle, offset, origin);
}

const DecompressorFiles *files() {
    static const DecompressorFiles callbacks{open, read, write, close, seek, nullptr};
    return &callbacks;
}

int openSink() {
    int handle = g_nextSink++;
    if (g_nextSink < kFirstSink) g_nextSink = kFirstSink;
    g_sinks.insert(handle);
    return handle;
}

uint16_t take16(const uint8_t *&data, size_t &size) {
    if (size < 2) {
        data += size;
        size = 0;
        return 0;
    }
    // Low byte first: the bytes 0x34 0x12 give 0x1234. A lone last byte is consumed above and
    // yields 0.
    uint16_t value = uint16_t(data[0] | (data[1] << 8));
    data += 2;
    size -= 2;
    return value;
}

void unpackAndCheck(MemoryFs &fs, const char *cabinet, CabNotifyFn notify) {
    // Once reading the cabinets, once using their bytes where they lie.
    for (const bool viewed : {false, true}) {
        CabError error{};
        CabContext *context = CabMakeContext(guardedAlloc, MemoryFs::release, open, read, write,
                                             close, seek, 1, &error);
        if (!context) std::abort();
        if (viewed) CabSetViews(context, MemoryFs::viewCallbacks());
        int handle = MemoryFs::open(cabinet, cabOpenReadOnly, 0);
        CabinetInfo info{};
        // The probe's result is not checked; the call runs for the allocations and reads it makes.
        // The handle is closed at once, so it does not count in the check below.
        CabIsCabinet(context, handle, &info);
        MemoryFs::close(handle);
        CabUnpack(context, cabinet, "", 0, notify, nullptr, nullptr);
        CabFreeContext(context);
        // Checked after CabFreeContext, so any block, handle or view the context still holds
        // aborts the run.
        if (fs.liveAllocations() != 0 || fs.openHandles() != 0 || fs.liveViews() != 0) std::abort();
    }
}

} // namespace fuzzhost
