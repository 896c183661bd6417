// One call's worth of the LZX stream: block headers wherever blocks end, and
// the runs between them.
#include "lzx_blocks.h"

#include <algorithm>
#include <cstring>

namespace lzx {

void resetState(State &state) {
    std::memset(state.mainLengths, 0, sizeof state.mainLengths);
    std::memset(state.lengthLengths, 0, sizeof state.lengthLengths);
    state.r0 = state.r1 = state.r2 = 1;
    state.windowPos = 0;
    state.windowFill = 0;
    state.headerNeeded = true;
    state.blockType = blockNone;
    state.blockSize = 0;
    state.blockRemaining = 0;
    state.firstHeader = true;
    state.e8FileSize = 0;
    state.e8Position = 0;
    state.callsSinceReset = 0;
}

bool decodeCall(State &state, const uint8_t *data, uint32_t dataCount, uint32_t count) {
    BitReader &in = state.in;
    in.attach(data, dataCount);
    // A call inside an uncompressed block goes on with raw bytes; any other
    // starts a fresh bit stream at the start of its data.
    if (state.blockType != blockUncompressed) in.prime(0);

    while (count > 0) {
        if (state.headerNeeded && !readBlockHeader(state)) return false;
        if (state.blockRemaining > 0) {
            const uint32_t run = std::min(state.blockRemaining, count);
            const bool ok = state.blockType == blockUncompressed ? copyUncompressedRun(state, run)
                                                                 : decodeCompressedRun(state, run);
            if (!ok) return false;
            state.windowFill = std::min(state.windowSize, state.windowFill + run);
            count -= run;
            state.blockRemaining -= run;
        }
        if (state.blockRemaining == 0) state.headerNeeded = true;
    }
    return true;
}

void undoE8Translation(uint8_t *buffer, uint32_t count, uint32_t position, uint32_t fileSize) {
    if (count < 6) return;
    // Call bytes may start below count - 6; memchr finds the next one many
    // bytes at a time.
    const uint32_t scanEnd = count - 6;
    for (uint32_t i = 0; i < scanEnd;) {
        const void *marker = std::memchr(buffer + i, 0xE8, scanEnd - i);
        if (marker == nullptr) return;
        i = static_cast<uint32_t>(static_cast<const uint8_t *>(marker) - buffer);
        uint8_t *operand = buffer + i + 1;
        const uint32_t raw = readLittleEndian32(operand);
        const int64_t value = static_cast<int32_t>(raw);
        const int64_t current = int64_t{position} + i;
        uint32_t result = raw;
        if (value >= 0 && value < int64_t{fileSize})
            result = static_cast<uint32_t>(value - current);
        else if (value < 0 && -value <= current)
            result = static_cast<uint32_t>(value + fileSize);
        for (int b = 0; b < 4; ++b)
            operand[b] = static_cast<uint8_t>(result >> (8 * b));
        i += 5;
    }
}

} // namespace lzx
