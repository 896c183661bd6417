// Output runs: literals and matches of verbatim and aligned blocks, raw bytes
// of uncompressed blocks. This is where an LZX folder spends its time.
//
// Bit buffer. `BitReader` keeps up to 63 unread bits left-aligned in a 64-bit
// word. A refill is one unaligned 8-byte load, the four 16-bit words swapped
// into reading order and ORed in below the unread bits; whole words are
// counted, so a refill leaves 48 to 63 bits and never branches. The hot loop
// refills once per two literal entries, and twice per match: before its
// length code (48 bits cover the length code, 17 extra bits and a 7-bit
// aligned code) and after its distance, for the next main code.
//
// Tables. Each tree has a direct table indexed by its first bits: 12 for the
// main tree, whose codes nearly all fit, 8 for the length tree and pretree, 7
// for the aligned tree; the rare longer code continues through a small binary
// tree, one bit per level. An entry packs the code length (low five bits, so
// consuming is one shift) and the symbol; a main-tree entry whose code leaves
// room for a second literal's whole code holds both literals (a pair), and
// every literal entry lies below every match entry, so one compare separates
// them. A match entry's symbol gives the length header and the position slot
// by a mask and a shift; the slot's base and extra-bit count come from two
// 51-entry tables. Tables are built per block for the symbols the window's
// position slots allow (`lzx_huffman.h` gives the layout).
//
// Hot loop. While the output has room for a literal pair and a longest match
// and the input holds two refills' bytes (`hasFastInput`), an iteration
// decodes without any bound check: a main entry; if it is a literal entry,
// its one or two bytes and a second main entry from the same refill (up to
// four literals per refill, the common case in text); if one is a match, its
// length, slot and distance. The next main entry is looked up before the
// match is copied: the table load then overlaps the copy instead of waiting
// for its branches. The only check is the one every match needs anyway: its
// source must lie inside the current folder. Near the end of the output or
// input the careful loop takes over and checks the input limit and the room
// left before each symbol (it takes a pair's first literal only).
//
// Copies. A match whose source lies at least 8 bytes back without wrapping
// around the window, or 16 or more bytes ahead at the window's far end, is
// copied in chunks (two overlapping 2-, 4- or 8-byte ones up to 16 bytes,
// then 8-byte words, 16-byte ones when the source is 16 or more away), the
// last chunk ending exactly at the match's end: the bytes after it are still
// window history that later matches may read, so nothing is written past a
// match. A match of 16 or more bytes from 1 to 7 back (runs of one byte, short
// repeated patterns) writes its first 8 bytes one by one, then 8-byte words
// from a multiple of its distance back. The rest go byte by byte.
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

// Copies `length` (2 to kMaxMatch) bytes to `out` from `from`, which lies at
// least 8 bytes before it in memory, or 16 when `wide`, or at least 16 bytes
// after its end. Every chunk reads bytes that are final (for a source
// ahead, bytes no chunk has rewritten yet); the last chunk ends exactly at
// the match end, rewriting bytes with the same values, so nothing past the
// match changes: those bytes are still window history.
[[gnu::always_inline]] inline void copyChunks(uint8_t *out, const uint8_t *from, uint32_t length,
                                              bool wide) {
    if (length <= 8) {
        if (length >= 4) {
            copyChunk<4>(out, from);
            copyChunk<4>(out + length - 4, from + length - 4);
        } else {
            copyChunk<2>(out, from);
            copyChunk<2>(out + length - 2, from + length - 2);
        }
        return;
    }
    if (length <= 16) {
        copyChunk<8>(out, from);
        copyChunk<8>(out + length - 8, from + length - 8);
        return;
    }
    uint32_t i = 0;
    if (wide) {
        for (; i + 16 <= length; i += 16)
            copyChunk<16>(out + i, from + i);
        if (i < length) copyChunk<16>(out + length - 16, from + length - 16);
        return;
    }
    for (; i + 8 <= length; i += 8)
        copyChunk<8>(out + i, from + i);
    if (i < length) copyChunk<8>(out + length - 8, from + length - 8);
}

// Copies a match of `length` >= 16 bytes from `distance` (1 to 7) bytes
// back: a repeating pattern (runs of one byte, for distance 1). The first 8
// bytes go one by one; after them the pattern repeats every `step` bytes, a
// multiple of the distance of at least 8, so 8-byte words copied from `step`
// back read only bytes already final.
inline void copyPattern(uint8_t *out, uint32_t distance, uint32_t length) {
    static constexpr uint8_t kStep[8] = {0, 8, 8, 9, 8, 10, 12, 14};
    const uint8_t *from = out - distance;
    for (uint32_t i = 0; i < 8; ++i)
        out[i] = from[i];
    const uint32_t step = kStep[distance];
    uint32_t i = 8;
    for (; i + 8 <= length; i += 8)
        copyChunk<8>(out + i, out + i - step);
    if (i < length) copyChunk<8>(out + length - 8, out + length - 8 - step);
}

// Copies a match of `length` bytes from `distance` back, forward byte order
// (an overlapping source repeats bytes). The destination never passes the
// window end; the source may wrap around it.
[[gnu::always_inline]] inline void copyMatch(uint8_t *window, uint32_t mask, uint32_t pos,
                                             uint32_t distance, uint32_t length) {
    uint8_t *const out = window + pos;
    if (distance <= pos) [[likely]] {
        if (distance >= 8) [[likely]] {
            copyChunks(out, out - distance, length, distance >= 16);
            return;
        }
        if (distance > 0 && length >= 16) {
            copyPattern(out, distance, length);
            return;
        }
    } else {
        // The source lies ahead, at the far end of the window (a match
        // reaching back over the window start).
        const uint32_t src = (pos - distance) & mask;
        if (src >= pos + 16 && src + length <= mask + 1) {
            copyChunks(out, window + src, length, true);
            return;
        }
    }
    const uint32_t src = (pos - distance) & mask;
    for (uint32_t i = 0; i < length; ++i)
        out[i] = window[(src + i) & mask];
}

// Stores the one or two literals of a literal entry at `out`: the first byte,
// then the last (the same byte again for a single literal).
inline uint32_t putLiterals(uint8_t *out, uint32_t entry) {
    const uint32_t n = entryLiterals(entry);
    out[0] = static_cast<uint8_t>(entry >> 8);
    out[n - 1] = static_cast<uint8_t>(entry >> 16);
    return n;
}

// One match: its length and distance from the symbol `m - 256 = 8 * slot +
// header` and the bits after it, with the repeated offsets updated. The
// reader holds at least 16 bits for the length symbol; the extra bits are
// refilled for here.
template <bool Aligned, bool Fast> struct MatchDecoder {
    const State &state;
    uint32_t r0, r1, r2;

    inline uint32_t length(BitReader &in, uint32_t header) const {
        uint32_t length = header;
        if (length == 7) length = static_cast<uint32_t>(state.lengthTable.decode(in)) + 7;
        return length + kMinMatch;
    }

    inline uint32_t distance(BitReader &in, uint32_t slot) {
        uint32_t distance;
        if (slot >= 3) [[likely]] {
            // The hot loop refilled before the length code: 48 bits cover
            // it (16), the extra bits (17) and an aligned code (7).
            if (!Fast) in.refill();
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
        if (slot == 0) return r0;
        if (slot == 1) {
            distance = r1;
            r1 = r0;
        } else {
            distance = r2;
            r2 = r0;
        }
        r0 = distance;
        return distance;
    }
};

// The match symbol of a main-tree entry that is not a literal: header in
// the low three bits, position slot above (main symbols 256 + 8 * slot +
// header).
inline uint32_t matchHeader(uint32_t entry) {
    return (entry >> 16) & 7;
}
inline uint32_t matchSlot(uint32_t entry) {
    return (entry >> 19) - static_cast<uint32_t>(kMainLiterals / 8);
}

template <bool Aligned> bool decodeRun(State &state, uint32_t count) {
    // A local copy of the bit input: window stores (bytes, which may alias
    // anything) then do not force it back to memory after every literal.
    BitReader in = state.in;
    uint8_t *const window = state.window;
    const uint32_t mask = state.windowMask;
    uint32_t pos = state.windowPos;
    const uint32_t end = pos + count;
    const auto &mainTable = state.mainTable;
    // pos + reachBase is how far back a match at pos may reach: the folder's
    // bytes before the run plus those the run has written (unsigned wrap-around
    // cancels out).
    const uint32_t reachBase = state.windowFill - pos;
    const uint32_t windowSize = state.windowSize;
    auto reachable = [&](uint32_t distance) {
        return distance <= pos + reachBase && distance <= windowSize;
    };

    // Hot loop: one iteration decodes two literal entries (each one or two
    // literals), or up to one literal entry and a match, without bound
    // checks. Its guard leaves room for the longest match after a literal
    // pair and two refills' input. The next main entry is looked up before
    // the current match is copied, so that the table load overlaps the copy
    // and survives a mispredicted copy branch; it is not consumed until the
    // next iteration, so leaving the loop loses nothing.
    {
        MatchDecoder<Aligned, true> match{state, state.r0, state.r1, state.r2};
        in.refill();
        uint32_t entry = mainTable.lookup(in);
        while (end - pos >= 2 + kMaxMatch && in.hasFastInput()) {
            in.consume(entryLength(entry)); // >= 32 bits left since the last refill
            if (entry < kFirstNonLiteral) {
                pos += putLiterals(window + pos, entry);
                entry = mainTable.lookup(in);
                in.consume(entryLength(entry)); // >= 16 bits left
                if (entry < kFirstNonLiteral) {
                    pos += putLiterals(window + pos, entry);
                    in.refillFast();
                    entry = mainTable.lookup(in);
                    continue;
                }
            }
            in.refillFast(); // >= 48 bits: length code, extra bits, aligned code
            const uint32_t length = match.length(in, matchHeader(entry));
            const uint32_t distance = match.distance(in, matchSlot(entry));
            in.refillFast();
            entry = mainTable.lookup(in);
            if (!reachable(distance)) [[unlikely]] {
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
    // left before each. A pair entry gives only its first literal here, with
    // that literal's own code length.
    MatchDecoder<Aligned, false> match{state, state.r0, state.r1, state.r2};
    bool ok = true;
    while (pos < end) {
        if (in.atSymbolLimit()) {
            ok = false;
            break;
        }
        in.refill();
        const uint32_t entry = mainTable.lookup(in);
        if (entry < kFirstNonLiteral) {
            const uint8_t literal = static_cast<uint8_t>(entry >> 8);
            in.consume(entry & kPairFlag ? state.mainLengths[literal] : entryLength(entry));
            window[pos++] = literal;
            continue;
        }
        in.consume(entryLength(entry));
        const uint32_t length = match.length(in, matchHeader(entry));
        const uint32_t distance = match.distance(in, matchSlot(entry));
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
