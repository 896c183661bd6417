// Canonical Huffman decode tables: a direct table indexed by the next
// `TableBits` bits of the input, with a small binary tree of nodes for codes
// longer than that. Codes are canonical: shorter codes first, and within one
// length in increasing symbol order; at most 16 bits long.
//
// Entry layout (32 bits), chosen so that the hot loop needs one compare to
// tell literals from everything else and one shift to consume a code:
//   bits 0-4   code length: the bits a lookup consumes (for a pair, both codes)
//   bit 5      pair: the entry holds two literals
//   bits 8-15  first literal (symbols below 256)
//   bits 16-31 symbol; for a pair the second literal
//   bit 31     node: the rest (below bit 31) numbers a node of the tree
// Any entry below `kFirstNonLiteral` is one or two literals; a single literal
// carries its byte in bits 8-15 and 16-23 alike, so that "write the first
// byte, then the last" stores it without a branch.
#pragma once

#include "lzx_bit_reader.h"

#include <cstdint>

namespace lzx {

constexpr uint32_t kNodeFlag = 0x80000000u;
constexpr uint32_t kPairFlag = 0x20u;
constexpr uint32_t kLengthField = 0x1Fu;
constexpr uint32_t kFirstNonLiteral = 256u << 16;
constexpr int kMaxCodeLength = 16;

inline int entryLength(uint32_t entry) {
    return static_cast<int>(entry & kLengthField);
}
inline int entrySymbol(uint32_t entry) {
    return static_cast<int>(entry >> 16);
}
// Output bytes of a literal entry: 1, or 2 for a pair.
inline uint32_t entryLiterals(uint32_t entry) {
    return 1 + ((entry & kPairFlag) >> 5);
}

// Fills `entries` (1 << tableBits of them) and `nodes` (2 * symbolCount) for
// the code lengths given. An empty code (all lengths 0) gives a table in
// which every lookup is symbol 0 with length 0. Lengths that do not form a
// complete code are refused (false).
bool buildDecodeTable(const uint8_t *lengths, int symbolCount, int tableBits, uint32_t *entries,
                      uint32_t *nodes);

// Turns every entry of a built table that starts with a literal whose code
// leaves room for a second literal's whole code into a pair entry.
void pairLiterals(int tableBits, uint32_t *entries);

template <int TableBits, int MaxSymbols> struct DecodeTable {
    uint32_t entries[1 << TableBits];
    uint32_t nodes[2 * MaxSymbols];

    bool build(const uint8_t *lengths, int symbolCount) {
        return buildDecodeTable(lengths, symbolCount, TableBits, entries, nodes);
    }

    // As build, with literal pairs (the main tree).
    bool buildWithPairs(const uint8_t *lengths, int symbolCount) {
        if (!build(lengths, symbolCount)) return false;
        pairLiterals(TableBits, entries);
        return true;
    }

    // The leaf (or pair) entry for the next code, not consumed; the reader
    // must hold at least 16 unread bits. Codes longer than the table walk
    // the tree, one bit per level (rare: the tables cover nearly all codes).
    uint32_t lookup(const BitReader &in) const {
        uint32_t entry = entries[in.peek(TableBits)];
        if (entry & kNodeFlag) [[unlikely]] {
            const uint64_t bits = in.buffer();
            int depth = TableBits;
            do {
                const uint32_t bit = static_cast<uint32_t>(bits >> (63 - depth)) & 1;
                entry = nodes[2 * (entry & ~kNodeFlag) + bit];
                ++depth;
            } while (entry & kNodeFlag);
        }
        return entry;
    }

    // Decodes one symbol (a table without pairs).
    int decode(BitReader &in) const {
        const uint32_t entry = lookup(in);
        in.consume(entryLength(entry));
        return entrySymbol(entry);
    }
};

} // namespace lzx
