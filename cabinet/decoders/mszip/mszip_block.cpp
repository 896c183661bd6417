// Decoding of one MSZIP data block: "CK" and a raw deflate stream, decoded
// straight into the caller's buffer. The window is the decoder's own copy
// (DecoderState::history): the bytes a 32768-byte buffer, read circularly,
// would hold if every block's output were written over its start. A block
// reads back-references before its first byte from there and copies its
// output over the history's start at its end, so the caller's buffer past the
// write position is free to be written ahead.
//
// Bit buffer. A 64-bit word holds the unread bits, least significant first.
// The hot loop refills it without a branch: one unaligned 8-byte load ORed
// in above the unread bits, the input pointer advanced by the whole bytes
// that fitted, the count set to at least 56. The bits above the count are
// the input's true next bits, so the next refill ORs the same values again.
// The hot loop keeps the count in the low byte of a word from which whole
// table entries are subtracted (an entry's low byte is the bits it drops).
// The careful path adds a byte at a time and zero bytes past the end, and
// counts those, so that taking a bit beyond the input is seen as an overrun.
//
// Tables (mszip_huffman.h). The literal/length table is indexed by the next
// 11 bits, the distance table by 8, with subtables for longer codes. One
// 32-bit entry packs what decoding needs: the bits to drop (codeword plus
// extra bits) in its low byte, so dropping is one shift by the entry; the
// codeword length, where the extra bits start; flags (link, end-of-block or
// invalid); the value (a literal byte, or a length or distance base); and a
// literal flag in the sign bit. A length or distance is the base plus the
// buffer's bits below the drop count shifted down by the codeword length.
// Tables are built by laying the short codes down in canonical order into
// the first 2^len entries and doubling that run as the length grows, with
// subtables only for codes longer than the root.
//
// Hot loop. While the input holds three 8-byte loads and the output has room
// for two literals, a longest match and a wide copy's overrun, an iteration
// runs without bound checks. It starts with 56 or more bits in the buffer
// and the root entry of its first code loaded, and drops that entry's bits
// at once. Up to three root literals (11 bits each) come out of one refill;
// a length code (16 bits at most) after two of them still leaves the 8 bits
// the distance's root entry needs. The distance code (28 bits at most) gets
// a refill only if fewer than 39 bits remain, and the iteration ends with the
// next root entry loaded and a refill before the match is copied, so that
// the table load runs alongside the copy. A subtable link, an end of block or
// an invalid code leaves the common path through one flag test. The careful
// loop finishes the block symbol by symbol.
//
// Copies (mszip_copy.h). In the hot loop a match inside this block's output
// is copied in 8-byte moves, five before the first test of its end (distance
// 8 or more), a broadcast byte (distance 1) or a pattern laid down by
// distance-sized steps and then 8-byte moves (2 to 7); each may write up to
// 39 bytes past the match, which the margin check allows and later output
// overwrites. The careful loop copies exactly, as it runs at the end of the
// output's room. A source before this block's first byte is read from the
// history, up to its end and then continuing at this block's first byte, and
// must lie inside the folder.
//
// Where the time goes (perf, real headers): the hot loop takes about 87%
// of the decoder's time, mostly the chain from a refill to the table load and
// the entry's test; the table builds of dynamic blocks 4.5%, the reading of
// block headers and code lengths 3%, and the window copy at the end of each block with
// the doubling of table runs 3%.
//
// On x86-64 the hot loop is compiled twice and the BMI2 variant runs where
// the processor has it: shifts by a register and the masks of the bit
// buffer are then one simple instruction each.
#include "mszip_block.h"

#include "mszip_bits.h"
#include "mszip_copy.h"

#include <cstddef>
#include <cstring>

namespace mszip {
namespace {

struct Output {
    uint8_t *base;
    const uint8_t *history; // the window before this block
    uint32_t pos;           // bytes produced by this block so far
    uint32_t limit;         // the most this block may produce
    uint32_t folderBytes;   // valid bytes of the buffer from earlier blocks
};

enum class HuffmanEnd { EndOfBlock, OutputFull, Error };

// Order in which the code-length code lengths are sent.
constexpr uint8_t kPrecodeOrder[kPrecodeSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                    11, 4,  12, 3, 13, 2, 14, 1, 15};

// Longest match a length code gives.
constexpr uint32_t kMaxMatch = 258;

// Looks up the entry for the next code, following a subtable link (whose root
// bits it drops). The buffer must hold enough bits for the longest code.
inline uint32_t lookup(const uint32_t *table, unsigned rootBits, uint64_t &buffer,
                       unsigned &count) {
    uint32_t e = table[lowBits(buffer, rootBits)];
    if (e & kEntryLink) {
        buffer >>= rootBits;
        count -= rootBits;
        e = table[entryValue(e) + lowBits(buffer, entryCodeBits(e))];
    }
    return e;
}

// Value of a length or distance entry: its base plus the extra bits that
// follow the codeword in `bits` (the buffer before the entry's bits were
// dropped).
inline uint32_t entryAmount(uint32_t e, uint64_t bits) {
    return (e >> 16) + static_cast<uint32_t>(lowBits(bits, entryDropBits(e)) >> entryCodeBits(e));
}

// Value of a length or distance entry, dropping the codeword and the extra
// bits.
inline uint32_t takeValue(uint32_t e, uint64_t &buffer, unsigned &count) {
    const uint32_t v = entryAmount(e, buffer);
    buffer >>= entryDropBits(e);
    count -= entryDropBits(e);
    return v;
}

// Copies a back-reference of n bytes at distance from out.pos, exactly. A
// source before this block's first byte lies in the history, read up to its
// end and then continuing at this block's first byte; it must hold output of
// this folder.
inline bool copyReference(const Output &out, uint32_t distance, uint32_t n) {
    uint8_t *const dst = out.base + out.pos;
    if (distance <= out.pos) {
        copyMatch(dst, distance, n);
        return true;
    }
    const uint32_t src = kWindowSize + out.pos - distance;
    const uint32_t oldEnd = src + n < kWindowSize ? src + n : kWindowSize;
    if (oldEnd > out.folderBytes) return false; // reaches before the folder's first byte
    const uint32_t fromOld = oldEnd - src;
    copyDisjoint(dst, out.history + src, fromOld);
    if (n > fromOld) copyMatch(dst + fromOld, distance, n - fromOld);
    return true;
}

// How a special entry (end of block or invalid code) ends the codes.
inline HuffmanEnd specialEnd(uint32_t e) {
    return entryValue(e) == kValueEndOfBlock ? HuffmanEnd::EndOfBlock : HuffmanEnd::Error;
}

// The hot loop: codes while the input has room for three eight-byte loads and
// the output for two literals, a longest match and the overrun of a wide
// copy. Leaves the bit input and out.pos at the first code it did not take.
[[gnu::always_inline]] inline HuffmanEnd decodeFast(BitInput &in, const uint32_t *litLen,
                                                    const uint32_t *dist, Output &out) {
    constexpr uint32_t kLitMask = (1u << kLitLenRootBits) - 1;
    constexpr uint32_t kDistMask = (1u << kDistRootBits) - 1;
    // Two refills per iteration at most, and one more before the first,
    // each moving up to 7 bytes on and reading 8.
    constexpr ptrdiff_t kInMargin = 24;
    constexpr uint32_t kOutMargin = 2 + kMaxMatch + kWideCopyOverrun;
    if (out.limit <= kOutMargin) return HuffmanEnd::OutputFull;

    const uint8_t *next = in.next;
    uint64_t buffer = in.buffer;
    // Bits in `buffer`: the low byte. Whole entries are subtracted from it,
    // whose low byte is the bits they drop, so the bytes above hold a
    // meaningless remainder.
    uint32_t bits = in.count;
    uint8_t *const base = out.base;
    uint8_t *dst = base + out.pos;
    uint8_t *const outEnd = base + out.limit - kOutMargin;
    auto leave = [&](HuffmanEnd end) {
        in.next = next;
        in.buffer = buffer;
        in.count = bits & 0xFF;
        out.pos = static_cast<uint32_t>(dst - base);
        return end;
    };
    // Padding only starts at the end of the input, where this loop stops.
    auto room = [&] { return in.end - next >= kInMargin && dst < outEnd; };
    auto refill = [&] {
        buffer |= load64le(next) << static_cast<uint8_t>(bits);
        next += 7 - ((bits >> 3) & 7);
        bits |= 56;
    };
    // Drops the bits of entry e, keeping the buffer before it in `saved`.
    uint64_t saved = 0;
    auto take = [&](uint32_t e) {
        saved = buffer;
        buffer >>= static_cast<uint8_t>(e);
        bits -= e;
    };
    auto rootEntry = [&] { return litLen[buffer & kLitMask]; };

    if (!room()) return HuffmanEnd::OutputFull;
    refill();
    uint32_t e = rootEntry();
    do {
        // e is the root entry of the next code, whose bits the buffer holds
        // (at least 56 bits in all): up to three root literals (11 bits
        // each) and a length code (16) leave the 8 bits a distance's root
        // entry needs.
        take(e);
        if (entryIsLiteral(e)) {
            uint8_t literal = static_cast<uint8_t>(e >> 16);
            e = rootEntry();
            take(e);
            *dst++ = literal;
            if (entryIsLiteral(e)) {
                literal = static_cast<uint8_t>(e >> 16);
                e = rootEntry();
                take(e);
                *dst++ = literal;
                if (entryIsLiteral(e)) {
                    literal = static_cast<uint8_t>(e >> 16);
                    e = rootEntry();
                    refill();
                    *dst++ = literal;
                    continue;
                }
            }
        }
        if (e & kEntrySpecial) {
            if (!(e & kEntryLink)) return leave(specialEnd(e));
            // The root bits are dropped; the subtable takes at most 4 more
            // code bits and 5 extra bits.
            e = litLen[entryValue(e) + lowBits(buffer, entryCodeBits(e))];
            take(e);
            if (entryIsLiteral(e)) {
                refill();
                *dst++ = static_cast<uint8_t>(e >> 16);
                e = rootEntry();
                continue;
            }
            if (e & kEntrySpecial) return leave(specialEnd(e));
        }
        const uint32_t length = entryAmount(e, saved);

        e = dist[buffer & kDistMask];
        // A distance code takes at most 28 bits, the next root entry 11.
        if (static_cast<uint8_t>(bits) < 28 + kLitLenRootBits) refill();
        if (e & kEntrySpecial) {
            if (!(e & kEntryLink)) return leave(HuffmanEnd::Error);
            buffer >>= kDistRootBits;
            bits -= kDistRootBits;
            e = dist[entryValue(e) + lowBits(buffer, entryCodeBits(e))];
            if (e & kEntrySpecial) return leave(HuffmanEnd::Error);
        }
        take(e);
        const uint32_t distance = entryAmount(e, saved);
        const uint32_t pos = static_cast<uint32_t>(dst - base);
        if (distance > pos) {
            const Output at{base, out.history, pos, out.limit, out.folderBytes};
            if (!copyReference(at, distance, length)) return leave(HuffmanEnd::Error);
            e = rootEntry();
            refill();
        } else {
            // The next code's entry loads while the match is copied.
            e = rootEntry();
            refill();
            copyMatchWide(dst, distance, length);
        }
        dst += length;
    } while (room());
    return leave(HuffmanEnd::OutputFull);
}

using FastLoop = HuffmanEnd (*)(BitInput &, const uint32_t *, const uint32_t *, Output &);

HuffmanEnd decodeFastPlain(BitInput &in, const uint32_t *litLen, const uint32_t *dist,
                           Output &out) {
    return decodeFast(in, litLen, dist, out);
}

#if defined(__x86_64__)
// The same loop where the processor has shifts by any register and a
// clear-high-bits instruction: the variable shifts and masks of the bit
// buffer are then one simple instruction each.
[[gnu::target("bmi2")]] HuffmanEnd decodeFastBmi2(BitInput &in, const uint32_t *litLen,
                                                  const uint32_t *dist, Output &out) {
    return decodeFast(in, litLen, dist, out);
}
#endif

FastLoop chooseFastLoop() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("bmi2")) return decodeFastBmi2;
#endif
    return decodeFastPlain;
}

// Decodes the codes of a fixed or dynamic block: the hot loop, then a careful
// loop that finishes the rest symbol by symbol.
HuffmanEnd decodeHuffman(BitInput &in, const uint32_t *litLen, const uint32_t *dist, Output &out) {
    constexpr unsigned kLitRoot = kLitLenRootBits;
    constexpr unsigned kDistRoot = kDistRootBits;
    static const FastLoop fastLoop = chooseFastLoop();
    const HuffmanEnd fastEnd = fastLoop(in, litLen, dist, out);
    if (fastEnd != HuffmanEnd::OutputFull) return fastEnd;

    for (;;) {
        if (out.pos >= out.limit) return HuffmanEnd::OutputFull;
        if (!refillCareful(in)) return HuffmanEnd::Error;
        uint32_t e = lookup(litLen, kLitRoot, in.buffer, in.count);
        if (entryIsLiteral(e)) {
            dropBits(in, entryDropBits(e));
            out.base[out.pos++] = static_cast<uint8_t>(e >> 16);
            continue;
        }
        if (e & kEntrySpecial) {
            if (entryValue(e) != kValueEndOfBlock) return HuffmanEnd::Error;
            dropBits(in, entryDropBits(e));
            return HuffmanEnd::EndOfBlock;
        }
        const uint32_t length = takeValue(e, in.buffer, in.count);
        e = lookup(dist, kDistRoot, in.buffer, in.count);
        if (e & kEntrySpecial) return HuffmanEnd::Error;
        const uint32_t distance = takeValue(e, in.buffer, in.count);
        const uint32_t space = out.limit - out.pos;
        const uint32_t n = length < space ? length : space;
        if (!copyReference(out, distance, n)) return HuffmanEnd::Error;
        out.pos += n;
    }
}

// A stored block: byte-aligned LEN, its ones' complement, LEN raw bytes. Only
// as many bytes as the output has room for are copied.
bool copyStored(BitInput &in, Output &out) {
    dropBits(in, in.count & 7);
    if (overrun(in)) return false;
    // Give the whole bytes still in the buffer back to the input.
    in.next -= in.count / 8 - in.padding;
    in.buffer = 0;
    in.count = 0;
    in.padding = 0;
    if (in.end - in.next < 4) return false;
    const uint32_t len = in.next[0] | (uint32_t{in.next[1]} << 8);
    const uint32_t nlen = in.next[2] | (uint32_t{in.next[3]} << 8);
    in.next += 4;
    if (len != (~nlen & 0xFFFF)) return false;
    if (len > static_cast<uint32_t>(in.end - in.next)) return false;
    const uint32_t space = out.limit - out.pos;
    const uint32_t n = len < space ? len : space;
    std::memcpy(out.base + out.pos, in.next, n);
    out.pos += n;
    in.next += len;
    return true;
}

// Reads a dynamic block's code lengths and builds its two tables.
bool readDynamicTables(BitInput &in, DecoderState &state) {
    if (!refillCareful(in)) return false;
    const unsigned litLenCount = takeBits(in, 5) + 257;
    const unsigned distCount = takeBits(in, 5) + 1;
    const unsigned precodeCount = takeBits(in, 4) + 4;
    if (litLenCount > 286 || distCount > 30) return false;

    uint8_t precodeLengths[kPrecodeSymbols] = {};
    for (unsigned i = 0; i < precodeCount; ++i) {
        if (!refillCareful(in)) return false;
        precodeLengths[kPrecodeOrder[i]] = static_cast<uint8_t>(takeBits(in, 3));
    }
    if (overrun(in) || !buildHuffmanTable(CodeKind::Precode, precodeLengths, kPrecodeSymbols,
                                          state.precode, kPrecodeTableSize))
        return false;

    uint8_t *const lengths = state.lengths;
    const unsigned total = litLenCount + distCount;
    uint8_t previous = 0;
    for (unsigned i = 0; i < total;) {
        if (!refillCareful(in)) return false;
        const uint32_t e = state.precode[lowBits(in.buffer, kPrecodeRootBits)];
        if (e & kEntrySpecial) return false;
        dropBits(in, entryDropBits(e));
        const unsigned symbol = entryValue(e);
        if (symbol < 16) {
            previous = static_cast<uint8_t>(symbol);
            lengths[i++] = previous;
            continue;
        }
        unsigned run;
        if (symbol == 16) {
            run = 3 + takeBits(in, 2);
        } else {
            run = symbol == 17 ? 3 + takeBits(in, 3) : 11 + takeBits(in, 7);
            previous = 0;
        }
        if (run > total - i) return false;
        std::memset(lengths + i, previous, run);
        i += run;
    }
    return !overrun(in) &&
           buildHuffmanTable(CodeKind::LitLen, lengths, litLenCount, state.litLen,
                             kLitLenTableSize) &&
           buildHuffmanTable(CodeKind::Dist, lengths + litLenCount, distCount, state.dist,
                             kDistTableSize);
}

bool decodeDeflate(BitInput &in, DecoderState &state, Output &out) {
    bool final = false;
    while (!final && out.pos < out.limit) {
        if (!refillCareful(in)) return false;
        final = takeBits(in, 1) != 0;
        const unsigned type = takeBits(in, 2);
        if (overrun(in)) return false;
        HuffmanEnd end;
        switch (type) {
        case 0:
            if (!copyStored(in, out)) return false;
            continue;
        case 1:
            end = decodeHuffman(in, fixedTables().litLen, fixedTables().dist, out);
            break;
        case 2:
            if (!readDynamicTables(in, state)) return false;
            end = decodeHuffman(in, state.litLen, state.dist, out);
            break;
        default:
            return false;
        }
        if (end == HuffmanEnd::Error) return false;
    }
    return !overrun(in);
}

} // namespace

bool decodeBlock(DecoderState &state, const uint8_t *input, uint32_t inputCount, uint8_t *output,
                 uint32_t limit, uint32_t *produced) {
    if (inputCount < 2 || input[0] != 'C' || input[1] != 'K') return false;
    BitInput in{input + 2, input + inputCount, 0, 0, 0};
    Output out{output, state.history, 0, limit, state.folderBytes};
    const bool ok = decodeDeflate(in, state, out);
    // Whatever this block wrote belongs to the folder, even when it failed.
    if (out.pos > 0) std::memcpy(state.history, output, out.pos);
    if (out.pos > state.folderBytes) state.folderBytes = out.pos;
    if (ok) *produced = out.pos;
    return ok;
}

} // namespace mszip
