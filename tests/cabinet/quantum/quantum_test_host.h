// Host services for the Quantum decoder tests: an allocator that counts,
// refuses on request and keeps freed blocks until the test ends (so a
// destroyed context can still be inspected), and an in-memory spill file.
#pragma once

#include "decompressor.h"

#include <cstdint>
#include <string>
#include <vector>

struct TestHeap {
    // Allocations of at least this size fail.
    uint32_t refuseFrom = UINT32_MAX;
    // Allocations of page-buffer size (4 KB up to refuseFrom) still allowed;
    // negative means unlimited.
    int pageBudget = -1;
    // Fails every allocation once this many have succeeded; negative: never.
    int allocationsLeft = -1;

    size_t live = 0;      // allocated and not yet freed
    size_t succeeded = 0; // successful allocations so far
};

struct TestSpillFile {
    bool available = true;    // open answers -1 when false
    int failWritesAfter = -1; // writes that succeed before every later one fails
    int failReadsAfter = -1;
    std::string openedName; // the 6-byte name record
    int openFlags = 0;
    int openMode = 0;
    int opens = 0, closes = 0, reads = 0, writes = 0; // successful calls
    std::vector<uint8_t> bytes;
    int64_t position = 0;
};

// The one heap and spill file the plain-function callbacks use; a
// TestHostScope resets both and releases every block when it ends.
TestHeap &testHeap();
TestSpillFile &testSpillFile();

struct TestHostScope {
    TestHostScope();
    ~TestHostScope();
};

void *testAlloc(uint32_t size);
void testFree(void *memory);
const DecompressorFiles *testFiles();
