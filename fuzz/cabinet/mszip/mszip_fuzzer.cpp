// The MSZIP decoder alone over a sequence of blocks. Input: one flag byte
// (bit 0: reset and go on after a failed block), then blocks as runBlocks
// reads them.
#include "block_sequence.h"
#include "fuzz_host.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const bool resetAfterError = data[0] & 1;
    MemoryFs fs;
    uint32_t blockMax = kCabBlockMax, inputBufferSize = 0;
    void *handle = nullptr;
    if (MszipCreate(&blockMax, fuzzhost::guardedAlloc, MemoryFs::release, &inputBufferSize,
                    &handle) != decOk)
        std::abort();
    fuzzhost::runBlocks(handle, inputBufferSize, {MszipDecompress, MszipReset}, resetAfterError,
                        data + 1, size - 1);
    MszipDestroy(handle);
    if (fs.liveAllocations() != 0) std::abort();
    return 0;
}
