// Canonical Huffman decode tables: a direct table indexed by the next
// `TableBits` bits of the input, with a small binary tree of nodes for codes
// longer than that. Codes are canonical: shorter codes first, and within one
// length in increasing symbol order; at most 16 bits long.
#pragma once

#include "lzx_bit_reader.h"

#include <cstdint>

namespace lzx {

// An entry is a leaf, (code length << 16) | symbol, or, with kNodeFlag set,
// the number of a node whose two children (bit 0, bit 1) are entries again.
constexpr uint32_t kNodeFlag = 0x80000000u;
constexpr int kMaxCodeLength = 16;

// Fills `entries` (1 << tableBits of them) and `nodes` (2 * symbolCount) for
// the code lengths given. An empty code (all lengths 0) gives a table in
// which every lookup is symbol 0 with length 0. Lengths that do not form a
// complete code are refused (false).
bool buildDecodeTable(const uint8_t *lengths, int symbolCount, int tableBits, uint32_t *entries,
                      uint32_t *nodes);

template <int TableBits, int MaxSymbols> struct DecodeTable {
    uint32_t entries[1 << TableBits];
    uint32_t nodes[2 * MaxSymbols];

    bool build(const uint8_t *lengths, int symbolCount) {
        return buildDecodeTable(lengths, symbolCount, TableBits, entries, nodes);
    }

    // Decodes one symbol; the reader must hold at least 16 unread bits.
    int decode(BitReader &in) const {
        uint32_t entry = entries[in.peek(TableBits)];
        if (entry & kNodeFlag) {
            const uint64_t bits = in.buffer();
            int depth = TableBits;
            do {
                const uint32_t bit = static_cast<uint32_t>(bits >> (63 - depth)) & 1;
                entry = nodes[2 * (entry & ~kNodeFlag) + bit];
                ++depth;
            } while (entry & kNodeFlag);
        }
        in.consume(static_cast<int>(entry >> 16));
        return static_cast<int>(entry & 0xFFFF);
    }
};

} // namespace lzx
