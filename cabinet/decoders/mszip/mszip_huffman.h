// Lookup tables for the canonical Huffman codes of deflate data.
//
// A table is indexed by the next `rootBits` input bits (least significant bit
// first). Codes longer than the root width continue in a subtable whose entry
// in the root says where it starts and how many further bits index it.
//
// Entry layout (32 bits), chosen so that the decoder's common steps are one
// instruction each: the bits to drop are the low byte (a shift by the entry
// itself), a literal is the sign bit, and a length or distance is the value
// plus the extra bits that sit above the codeword.
//   bits 0..7    bits to drop: the codeword plus its extra bits (for a
//                subtable link: rootBits)
//   bits 8..12   codeword bits, where the extra bits start (for a link: the
//                subtable's width)
//   bit  14      subtable link
//   bit  15      not a literal or length: end of block, link or invalid code
//   bits 16..30  value: literal byte, length or distance base, link offset,
//                precode symbol; kValueEndOfBlock / kValueInvalid for the rest
//   bit  31      literal
#pragma once

#include <cstdint>

namespace mszip {

constexpr uint32_t kEntryLink = 1u << 14;
constexpr uint32_t kEntrySpecial = 1u << 15;
constexpr uint32_t kEntryLiteral = 1u << 31;
constexpr uint32_t kValueEndOfBlock = 256;
constexpr uint32_t kValueInvalid = 0x7FFF;

constexpr uint32_t entryDropBits(uint32_t e) {
    return e & 0xFF;
}
constexpr uint32_t entryCodeBits(uint32_t e) {
    return (e >> 8) & 0x1F;
}
constexpr uint32_t entryValue(uint32_t e) {
    return (e >> 16) & 0x7FFF;
}
constexpr bool entryIsLiteral(uint32_t e) {
    return static_cast<int32_t>(e) < 0;
}

// Root widths and storage of each kind of table. The storage bounds hold every
// complete code of the kind's symbol count: a subtable of width w holds at
// least w + 1 codes, so the subtables of 288 literal/length codes with an
// 11-bit root take at most 57 * 16 entries and those of 32 distance codes with
// an 8-bit root at most 4 * 128.
constexpr unsigned kLitLenRootBits = 11;
constexpr unsigned kDistRootBits = 8;
constexpr unsigned kPrecodeRootBits = 7;
constexpr unsigned kLitLenTableSize = (1u << kLitLenRootBits) + 1024;
constexpr unsigned kDistTableSize = (1u << kDistRootBits) + 512;
constexpr unsigned kPrecodeTableSize = 1u << kPrecodeRootBits;

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kLitLenSymbols = 288;
constexpr unsigned kDistSymbols = 32;
constexpr unsigned kPrecodeSymbols = 19;

// Which symbol meanings a table carries.
enum class CodeKind { LitLen, Dist, Precode };

// Builds the table of `count` code lengths (0 = unused symbol) into `table`
// of `capacity` entries with the kind's root width. Fails on an over-subscribed
// set and on an incomplete one unless its only code is one bit long; a set of
// zero lengths gives a table whose every entry is invalid.
bool buildHuffmanTable(CodeKind kind, const uint8_t *lengths, unsigned count, uint32_t *table,
                       unsigned capacity);

// The tables of the fixed codes, built once and shared read-only.
struct FixedTables {
    uint32_t litLen[kLitLenTableSize];
    uint32_t dist[kDistTableSize];
};
const FixedTables &fixedTables();

} // namespace mszip
