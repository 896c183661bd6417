#include "block_sequence.h"

#include "decompressor.h"
#include "fuzz_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fuzzhost {

void runBlocks(void *handle, uint32_t inputBufferSize, const DecoderOps &ops, bool resetAfterError,
               const uint8_t *data, size_t size) {
    std::vector<uint8_t> output(kCabBlockMax);
    while (size >= 4) {
        uint32_t outputCount = take16(data, size);
        uint32_t inputCount = std::min<uint32_t>(take16(data, size), inputBufferSize);
        inputCount = uint32_t(std::min<size_t>(inputCount, size));
        // A buffer of exactly the block's size: a read past it is a finding.
        std::vector<uint8_t> input(data, data + inputCount);
        data += inputCount;
        size -= inputCount;
        const uint32_t asked = outputCount;
        int result = ops.decompress(handle, input.data(), inputCount, output.data(), &outputCount);
        // Success may never claim more output than the buffer holds or was asked.
        if (result == decOk && (outputCount > kCabBlockMax || outputCount > asked)) std::abort();
        if (result != decOk) {
            if (!resetAfterError) return;
            if (ops.reset(handle) != decOk) std::abort();
        }
    }
}

} // namespace fuzzhost
