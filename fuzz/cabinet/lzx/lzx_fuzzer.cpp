// The LZX decoder alone over a sequence of blocks, every window size. Input:
// one byte whose value modulo 7 picks the window (2^15 to 2^21) and whose
// bit 7 resets and goes on after a failed block, then blocks as runBlocks
// reads them.
#include "block_sequence.h"
#include "fuzz_host.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const LzxConfig config{int32_t(1u << (15 + (data[0] & 0x7F) % 7))};
    const bool resetAfterError = data[0] & 0x80;
    MemoryFs fs;
    uint32_t blockMax = kCabBlockMax, inputBufferSize = 0;
    void *handle = nullptr;
    if (LzxCreate(&blockMax, &config, fuzzhost::guardedAlloc, MemoryFs::release, &inputBufferSize,
                  &handle, fuzzhost::files()) != decOk)
        std::abort();
    fuzzhost::runBlocks(handle, inputBufferSize, {LzxDecompress, LzxReset}, resetAfterError,
                        data + 1, size - 1);
    LzxDestroy(handle);
    if (fs.liveAllocations() != 0 || fs.openHandles() != 0) std::abort();
    return 0;
}
