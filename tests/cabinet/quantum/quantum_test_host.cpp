/*
 * Implements the test host: a counting allocator that can refuse requests, and a spill file held
 * in memory, both reached through plain functions. Every callback works on the file-scope state
 * below, so the counters cover every context made inside one TestHostScope. The scope resets the
 * knobs and counters when it starts and releases every block when it ends. Freed blocks are parked
 * until then instead of going back to malloc.
 */
#include "quantum_test_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

TestHeap heap;
TestSpillFile spillFile;
std::set<void *> liveBlocks;
// Parking freed blocks keeps malloc from handing their addresses out again, so a second free of a
// stale pointer can never match a newer live block and is always caught.
std::vector<void *> freedBlocks; // kept until the scope ends

// The one handle the spill callbacks accept; read, write and seek answer -1 for any other.
constexpr int kSpillHandle = 42;
constexpr uint32_t kPageBytes = 4096;

int openSpill(const char *path, int flags, int mode) {
    // Six bytes are copied whatever the path holds, so a name record with embedded zero bytes
    // survives; name, flags and mode are recorded even when the open is then refused.
    spillFile.openedName.assign(path, 6);
    spillFile.openFlags = flags;
    spillFile.openMode = mode;
    if (!spillFile.available) return -1;
    ++spillFile.opens;
    spillFile.bytes.clear();
    spillFile.position = 0;
    return kSpillHandle;
}

int32_t readSpill(int handle, void *buffer, uint32_t count) {
    if (handle != kSpillHandle) return -1;
    // failReadsAfter is compared with successful reads only, so 0 fails the very first read and
    // every one after it.
    if (spillFile.failReadsAfter >= 0 && spillFile.reads >= spillFile.failReadsAfter) return -1;
    ++spillFile.reads;
    // A position at or past the end leaves 0 bytes: with 8192 bytes stored, position 6144 and
    // count 4096, n is 2048.
    const int64_t available =
        std::max<int64_t>(0, int64_t(spillFile.bytes.size()) - spillFile.position);
    const auto n = uint32_t(std::min<int64_t>(count, available));
    std::memcpy(buffer, spillFile.bytes.data() + spillFile.position, n);
    spillFile.position += n;
    return int32_t(n);
}

int32_t writeSpill(int handle, const void *buffer, uint32_t count) {
    if (handle != kSpillHandle) return -1;
    if (spillFile.failWritesAfter >= 0 && spillFile.writes >= spillFile.failWritesAfter) return -1;
    ++spillFile.writes;
    if (spillFile.bytes.size() < size_t(spillFile.position) + count)
        spillFile.bytes.resize(size_t(spillFile.position) + count);
    std::memcpy(spillFile.bytes.data() + spillFile.position, buffer, count);
    spillFile.position += count;
    return int32_t(count);
}

int closeSpill(int handle) {
    ++spillFile.closes;
    return handle == kSpillHandle ? 0 : -1;
}

int64_t seekSpill(int handle, int64_t offset, int origin) {
    if (handle != kSpillHandle) return -1;
    spillFile.position = origin == cabSeekSet ? offset : spillFile.position + offset;
    return spillFile.position;
}

const DecompressorFiles files = {openSpill, readSpill, writeSpill, closeSpill, seekSpill, nullptr};

} // namespace

TestHeap &testHeap() {
    return heap;
}
TestSpillFile &testSpillFile() {
    return spillFile;
}
const DecompressorFiles *testFiles() {
    return &files;
}

TestHostScope::TestHostScope() {
    heap = {};
    spillFile = {};
}

TestHostScope::~TestHostScope() {
    for (void *block : liveBlocks)
        std::free(block);
    for (void *block : freedBlocks)
        std::free(block);
    liveBlocks.clear();
    freedBlocks.clear();
}

void *testAlloc(uint32_t size) {
    if (size >= heap.refuseFrom) return nullptr;
    if (heap.allocationsLeft == 0) return nullptr;
    // Example: refuseFrom 65536 and pageBudget 3 refuse the window and grant three 4096-byte page
    // buffers; the fourth fails. A request refused earlier uses up no budget.
    if (size >= kPageBytes && heap.pageBudget >= 0) {
        if (heap.pageBudget == 0) return nullptr;
        --heap.pageBudget;
    }
    if (heap.allocationsLeft > 0) --heap.allocationsLeft;
    void *block = std::malloc(size ? size : 1);
    // Fresh memory is never zero, so code relying on it shows up.
    std::memset(block, 0xA5, size);
    liveBlocks.insert(block);
    ++heap.live;
    ++heap.succeeded;
    return block;
}

void testFree(void *memory) {
    if (!memory) return;
    // Only pointers handed out by testAlloc in this scope are accepted.
    if (liveBlocks.erase(memory) == 0) std::abort(); // double or foreign free
    --heap.live;
    freedBlocks.push_back(memory);
}
