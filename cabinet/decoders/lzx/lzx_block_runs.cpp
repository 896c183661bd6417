// Output runs: literals and matches of verbatim and aligned blocks, raw bytes
// of uncompressed blocks. This is where an LZX folder spends its time.
//
// Bit buffer. `BitReader` keeps up to 63 unread bits left-aligned in a 64-bit
// word. The hot loop refills it once per iteration with one unaligned 8-byte
// load, the four 16-bit words swapped into reading order and ORed in below
// the unread bits; whole words are counted, so a refill leaves 48 to 63 bits
// and never branches. 48 bits cover two main-tree codes and a length code
// (16 bits each); the extra bits of a distance (at most 17, plus a 7-bit
// aligned code) get a second refill.
//
// Tables. Each tree has a direct table indexed by its first bits: 12 for the
// main tree, whose codes nearly all fit, 8 for the length tree and pretree, 7
// for the aligned tree. An entry packs the code length and the symbol
// (`length << 16 | symbol`), so a lookup yields both; the rare longer code
// continues through a small binary tree, one bit per level. Tables are built
// per block for the symbols the window's position slots allow.
//
// Hot loop. While the output has room for a literal and a longest match and
// the input holds two refills' bytes (`hasFastInput`), an iteration decodes
// without any bound check: a main symbol; if it is a literal, a second main
// symbol from the same refill (two literals per refill, the common case in
// text); if one is a match, its length, slot and distance. The only check is
// the one every match needs anyway: its source must lie inside the current
// folder. Near the end of the output or input the careful loop takes over and
// checks the input limit and the room left before each symbol.
//
// Copies. A match whose source and destination are at least 8 bytes apart
// and do not wrap around the window is copied in 8-byte words (16-byte ones
// when it is long and they are 16 apart), the last word
// ending exactly at the match's end: the bytes after it are still window
// history that later matches may read, so nothing is written past a match.
// Short and overlapping matches, and those that wrap, go byte by byte.
//
// Where the time goes (perf, 2 MB window): on text the table lookups and
// copies; on code the first load of a match's source, which misses the
// caches when it lies far back (the window is larger than L2). The writer's
// parser therefore keeps short matches near: a far source needs a longer
// match.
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
        // (A source that wraps to just ahead of the destination must stay
        // a whole chunk ahead, or the last chunk would read bytes already
        // overwritten.)
        if (length >= 16 && apart >= 16 && apart <= mask + 1 - 16) {
            uint32_t i = 0;
            for (; i + 16 <= length; i += 16)
                copyChunk<16>(out + i, from + i);
            if (i < length) copyChunk<16>(out + length - 16, from + length - 16);
        } else if (length >= 8) {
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

// One match: its length and distance from the symbol `m - 256 = 8 * slot +
// header` and the bits after it, with the repeated offsets updated. The
// reader holds at least 16 bits for the length symbol; the extra bits are
// refilled for here.
template <bool Aligned, bool Fast> struct MatchDecoder {
    const State &state;
    uint32_t r0, r1, r2;

    inline uint32_t length(BitReader &in, int header) const {
        uint32_t length = static_cast<uint32_t>(header);
        if (length == 7) length = static_cast<uint32_t>(state.lengthTable.decode(in)) + 7;
        return length + kMinMatch;
    }

    inline uint32_t distance(BitReader &in, int slot) {
        uint32_t distance;
        if (slot == 0) return r0;
        if (slot == 1) {
            distance = r1;
            r1 = r0;
            r0 = distance;
            return distance;
        }
        if (slot == 2) {
            distance = r2;
            r2 = r0;
            r0 = distance;
            return distance;
        }
        if (Fast)
            in.refillFast();
        else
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
        return distance;
    }
};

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
    auto reachable = [&](uint32_t distance) {
        return distance <= pos + reachBase && distance <= windowSize;
    };

    // Hot loop: one iteration decodes a literal, two literals, or a
    // literal-or-nothing and a match, without bound checks. Its guard leaves
    // room for the longest match after a literal and two refills' input.
    {
        MatchDecoder<Aligned, true> match{state, state.r0, state.r1, state.r2};
        while (end - pos >= 1 + kMaxMatch && in.hasFastInput()) {
            in.refillFast(); // >= 48 bits: two main symbols and a length symbol
            int symbol = state.mainTable.decode(in);
            if (symbol < kMainLiterals) {
                window[pos++] = static_cast<uint8_t>(symbol);
                symbol = state.mainTable.decode(in);
                if (symbol < kMainLiterals) {
                    window[pos++] = static_cast<uint8_t>(symbol);
                    continue;
                }
            }
            const int header = symbol - kMainLiterals;
            const uint32_t length = match.length(in, header & 7);
            const uint32_t distance = match.distance(in, header >> 3);
            if (!reachable(distance)) {
                state.in = in;
                state.windowPos = pos;
                return false;
            }
            copyMatch(window, mask, pos, distance, length);
            pos += length;
        }
        state.r0 = match.r0;
        state.r1 = match.r1;
        state.r2 = match.r2;
    }

    // Careful loop: symbol by symbol, checking the input limit and the room
    // left before each.
    MatchDecoder<Aligned, false> match{state, state.r0, state.r1, state.r2};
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
        const int header = symbol - kMainLiterals;
        const uint32_t length = match.length(in, header & 7);
        const uint32_t distance = match.distance(in, header >> 3);
        if (length > end - pos || !reachable(distance)) {
            ok = false;
            break;
        }
        copyMatch(window, mask, pos, distance, length);
        pos += length;
    }

    state.in = in;
    state.r0 = match.r0;
    state.r1 = match.r1;
    state.r2 = match.r2;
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
