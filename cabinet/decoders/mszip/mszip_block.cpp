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
// The careful path adds a byte at a time and zero bytes past the end, and
// counts those, so that taking a bit beyond the input is seen as an overrun.
//
// Tables (mszip_huffman.h). The literal/length table is indexed by the next
// 11 bits, the distance table by 8, with subtables for longer codes. One
// 32-bit entry packs what decoding needs: the codeword bits to drop, flags
// (literal, link, end-of-block or invalid), the codeword plus extra bits to
// take, and the value (a literal byte, or a length or distance base), so a
// length or distance is one lookup, one shift and one add.
//
// Hot loop. While the input holds three 8-byte loads and the output has room
// for three literals and a longest match plus 16 bytes of overrun, an
// iteration runs without bound checks. It starts with the root entry of its
// first code already loaded (a subtable link is followed only then, so
// leaving the loop leaves no bits half-taken). A refill gives 56 bits, enough
// for three literal codes of up to 15 bits and the root bits of the next
// code, so up to three literals come out of one refill; a length code (at
// most 20 bits with its extra bits) and a distance code (28) follow a second
// refill, and a third refill loads the next root entry before the match is
// copied, so that the table load runs alongside the copy. The careful loop
// finishes the block symbol by symbol.
//
// Copies (mszip_copy.h). In the hot loop a match inside this block's output
// is copied in 16-byte moves (distance 16 or more), 8-byte moves (8 to 15), a
// broadcast byte (distance 1) or a pattern laid down by distance-sized steps
// and then 8-byte moves (2 to 7); each may write up to 15 bytes past the
// match, which the margin check allows and later output overwrites. The
// careful loop copies exactly, as it runs at the end of the output's room. A
// source before this block's first byte is read from the history, up to its
// end and then continuing at this block's first byte, and must lie inside the
// folder.
//
// Where the time goes (perf, real headers and libraries): the chain from a
// refill to the table load and the test of the entry's flags, then the
// copies and the dynamic blocks' table builds.
#include "mszip_block.h"

#include "mszip_bits.h"
#include "mszip_copy.h"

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

// Looks up the entry for the next code, following a subtable link (whose root
// bits it drops). The buffer must hold enough bits for the longest code.
inline uint32_t lookup(const uint32_t *table, unsigned rootBits, uint64_t &buffer,
                       unsigned &count) {
    uint32_t e = table[lowBits(buffer, rootBits)];
    if (e & kEntryLink) {
        buffer >>= rootBits;
        count -= rootBits;
        e = table[entryValue(e) + lowBits(buffer, entryTotalBits(e))];
    }
    return e;
}

// Value of a length or distance entry (base plus extra bits), dropping the
// codeword and the extra bits.
inline uint32_t takeValue(uint32_t e, uint64_t &buffer, unsigned &count) {
    const unsigned total = entryTotalBits(e);
    const uint32_t v =
        entryValue(e) + static_cast<uint32_t>(lowBits(buffer, total) >> entryCodeBits(e));
    buffer >>= total;
    count -= total;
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

// Decodes the codes of a fixed or dynamic block. The hot loop runs while the
// input has room for three eight-byte loads and the output for three literals,
// a longest match and the overrun of a wide copy; the careful loop finishes
// the rest symbol by symbol.
HuffmanEnd decodeHuffman(BitInput &in, const uint32_t *litLen, const uint32_t *dist, Output &out) {
    constexpr unsigned kLitRoot = kLitLenRootBits;
    constexpr unsigned kDistRoot = kDistRootBits;
    {
        const uint8_t *next = in.next;
        uint64_t buffer = in.buffer;
        unsigned count = in.count;
        uint8_t *const base = out.base;
        uint32_t pos = out.pos;
        constexpr uint32_t kOutMargin = 3 + 258 + 16;
        const uint32_t fastOutEnd = out.limit > kOutMargin ? out.limit - kOutMargin : 0;
        auto leave = [&](HuffmanEnd end) {
            in.next = next;
            in.buffer = buffer;
            in.count = count;
            out.pos = pos;
            return end;
        };
        auto refill = [&] {
            buffer |= load64le(next) << count;
            next += (63 - count) >> 3;
            count |= 56;
        };
        auto literal = [&](uint32_t e) {
            buffer >>= entryCodeBits(e);
            count -= entryCodeBits(e);
            base[pos++] = static_cast<uint8_t>(entryValue(e));
        };
        auto rootEntry = [&] { return litLen[lowBits(buffer, kLitRoot)]; };
        // Padding only starts at the end of the input, where this loop stops.
        auto room = [&] { return in.end - next >= 24 && pos < fastOutEnd; };
        uint32_t e = 0;
        if (room()) {
            refill();
            e = rootEntry();
        }
        while (room()) {
            // e is the root entry of the next code, whose bits the buffer
            // holds; the refill keeps them and adds more above.
            refill();
            if (e & kEntryLink) {
                buffer >>= kLitRoot;
                count -= kLitRoot;
                e = litLen[entryValue(e) + lowBits(buffer, entryTotalBits(e))];
            }
            if (e & kEntryLiteral) {
                literal(e);
                e = lookup(litLen, kLitRoot, buffer, count);
                if (e & kEntryLiteral) {
                    literal(e);
                    e = lookup(litLen, kLitRoot, buffer, count);
                    if (e & kEntryLiteral) {
                        // Three codes of up to 15 bits and 11 root bits fit in 56.
                        literal(e);
                        e = rootEntry();
                        continue;
                    }
                }
                refill();
            }
            if (e & kEntrySpecial) {
                if (entryValue(e) != kValueEndOfBlock) return leave(HuffmanEnd::Error);
                buffer >>= entryCodeBits(e);
                count -= entryCodeBits(e);
                return leave(HuffmanEnd::EndOfBlock);
            }
            // A length code takes at most 20 bits, a distance code 28.
            const uint32_t length = takeValue(e, buffer, count);
            e = lookup(dist, kDistRoot, buffer, count);
            if (e & kEntrySpecial) return leave(HuffmanEnd::Error);
            const uint32_t distance = takeValue(e, buffer, count);
            refill();
            e = rootEntry();
            if (distance <= pos) {
                copyMatchWide(base + pos, distance, length);
            } else {
                const Output at{base, out.history, pos, out.limit, out.folderBytes};
                if (!copyReference(at, distance, length)) return leave(HuffmanEnd::Error);
            }
            pos += length;
        }
        leave(HuffmanEnd::OutputFull);
    }

    for (;;) {
        if (out.pos >= out.limit) return HuffmanEnd::OutputFull;
        if (!refillCareful(in)) return HuffmanEnd::Error;
        uint32_t e = lookup(litLen, kLitRoot, in.buffer, in.count);
        if (e & kEntryLiteral) {
            dropBits(in, entryCodeBits(e));
            out.base[out.pos++] = static_cast<uint8_t>(entryValue(e));
            continue;
        }
        if (e & kEntrySpecial) {
            if (entryValue(e) != kValueEndOfBlock) return HuffmanEnd::Error;
            dropBits(in, entryCodeBits(e));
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
        dropBits(in, entryCodeBits(e));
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
