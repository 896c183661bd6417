// Output runs: literals and matches of verbatim and aligned blocks, raw bytes
// of uncompressed blocks.
#include "lzx_blocks.h"

#include <cstring>

namespace lzx {
namespace {

template <size_t N> inline void copyChunk(uint8_t *to, const uint8_t *from) {
    uint8_t chunk[N];
    std::memcpy(chunk, from, N);
    std::memcpy(to, chunk, N);
}

// Copies a match of `length` bytes from `distance` back, forward byte order
// (an overlapping source repeats bytes). The destination never passes the
// window end; the source wraps around it.
inline void copyMatch(uint8_t *window, uint32_t mask, uint32_t pos, uint32_t distance,
                      uint32_t length) {
    const uint32_t src = (pos - distance) & mask;
    const uint32_t apart = distance & mask; // source to destination, around the window
    uint8_t *out = window + pos;
    if (apart >= 8 && apart <= mask + 1 - 8 && src + length <= mask + 1) {
        // Source and destination are at least 8 bytes apart, so every chunk
        // reads bytes that are final; the last chunk ends exactly at the
        // match end and may rewrite bytes with the same values.
        const uint8_t *from = window + src;
        if (length >= 8) {
            uint32_t i = 0;
            for (; i + 8 <= length; i += 8)
                copyChunk<8>(out + i, from + i);
            if (i < length) copyChunk<8>(out + length - 8, from + length - 8);
        } else if (length >= 4) {
            copyChunk<4>(out, from);
            copyChunk<4>(out + length - 4, from + length - 4);
        } else {
            out[0] = from[0];
            out[1] = from[1];
            if (length == 3) out[2] = from[2];
        }
        return;
    }
    for (uint32_t i = 0; i < length; ++i)
        out[i] = window[(src + i) & mask];
}

template <bool Aligned> bool decodeRun(State &state, uint32_t count) {
    // A local copy of the bit input: window stores (bytes, which may alias
    // anything) then do not force it back to memory after every literal.
    BitReader in = state.in;
    uint8_t *const window = state.window;
    const uint32_t mask = state.windowMask;
    uint32_t pos = state.windowPos;
    const uint32_t end = pos + count;
    // pos + reachBase is how far back a match at pos may reach: the folder's
    // bytes before the run plus those the run has written (unsigned wrap-around
    // cancels out).
    const uint32_t reachBase = state.windowFill - pos;
    const uint32_t windowSize = state.windowSize;
    uint32_t r0 = state.r0, r1 = state.r1, r2 = state.r2;
    bool ok = true;

    while (pos < end) {
        if (in.atSymbolLimit()) {
            ok = false;
            break;
        }
        in.refill();
        const int symbol = state.mainTable.decode(in);
        if (symbol < kMainLiterals) {
            window[pos++] = static_cast<uint8_t>(symbol);
            continue;
        }
        const int slot = (symbol - kMainLiterals) >> 3;
        uint32_t length = static_cast<uint32_t>((symbol - kMainLiterals) & 7);
        if (length == 7) length = static_cast<uint32_t>(state.lengthTable.decode(in)) + 7;
        length += kMinMatch;

        uint32_t distance;
        if (slot == 0) {
            distance = r0;
        } else if (slot == 1) {
            distance = r1;
            r1 = r0;
            r0 = distance;
        } else if (slot == 2) {
            distance = r2;
            r2 = r0;
            r0 = distance;
        } else {
            in.refill();
            const int extraBits = kExtraBits[slot];
            distance = kSlotBase[slot] - 2;
            if (Aligned && extraBits >= 3) {
                distance += in.take(extraBits - 3) << 3;
                distance += static_cast<uint32_t>(state.alignedTable.decode(in));
            } else {
                distance += in.take(extraBits);
            }
            r2 = r1;
            r1 = r0;
            r0 = distance;
        }

        if (length > end - pos || distance > pos + reachBase || distance > windowSize) {
            ok = false;
            break;
        }
        copyMatch(window, mask, pos, distance, length);
        pos += length;
    }

    state.in = in;
    state.r0 = r0;
    state.r1 = r1;
    state.r2 = r2;
    state.windowPos = pos;
    return ok;
}

} // namespace

bool decodeCompressedRun(State &state, uint32_t count) {
    return state.blockType == blockAligned ? decodeRun<true>(state, count)
                                           : decodeRun<false>(state, count);
}

bool copyUncompressedRun(State &state, uint32_t count) {
    BitReader &in = state.in;
    const size_t at = in.position();
    if (at > in.count() || in.count() - at < count) return false;
    std::memcpy(state.window + state.windowPos, in.data() + at, count);
    in.setPosition(at + count);
    state.windowPos += count;
    return true;
}

} // namespace lzx
