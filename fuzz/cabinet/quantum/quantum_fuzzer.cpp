// The Quantum decoder alone over a sequence of blocks, every window size, in
// memory or with its window paged through a spill file. Input: one byte whose
// low bits modulo 12 pick the window (2^10 to 2^21), bit 6 forces spill mode
// (the window's allocation fails, only 3 to 5 page buffers are granted;
// windows below 2^14 are raised to 2^14, the smallest that spills) and bit 7
// resets and goes on after a failed block; then blocks as runBlocks reads them.
#include "block_sequence.h"
#include "fuzz_host.h"
#include "quantum/quantum_spill.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const bool spill = data[0] & 0x40;
    const bool resetAfterError = data[0] & 0x80;
    int windowBits = 10 + (data[0] & 0x3F) % 12;
    if (spill) windowBits = std::max(windowBits, 14);
    const QuantumConfig config{windowBits, 1};
    MemoryFs fs;
    if (spill)
        fuzzhost::setAllocationRule({.failSize = 1u << windowBits,
                                     .budgetSize = sizeof(QuantumPage),
                                     .budget = 3 + uint32_t(windowBits) % 3});
    uint32_t blockMax = kCabBlockMax, inputBufferSize = 0;
    void *handle = nullptr;
    int created = QuantumCreate(&blockMax, &config, fuzzhost::guardedAlloc, MemoryFs::release,
                                &inputBufferSize, &handle, fuzzhost::files());
    fuzzhost::setAllocationRule({});
    if (created != decOk) std::abort();
    if (spill && fs.spillOpens != 1) std::abort();
    fuzzhost::runBlocks(handle, inputBufferSize, {QuantumDecompress, QuantumReset}, resetAfterError,
                        data + 1, size - 1);
    QuantumDestroy(handle);
    if (fs.liveAllocations() != 0 || fs.openHandles() != 0) std::abort();
    return 0;
}
