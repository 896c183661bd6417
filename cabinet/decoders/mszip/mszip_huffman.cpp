#include "mszip_huffman.h"

#include <array>
#include <cstring>

namespace mszip {
namespace {

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr uint32_t kInvalidEntry = kEntrySpecial | (kValueInvalid << 16);

// What a symbol means, as an entry without its codeword bits.
uint32_t symbolInfo(CodeKind kind, unsigned symbol) {
    switch (kind) {
    case CodeKind::LitLen:
        if (symbol < 256) return kEntryLiteral | (symbol << 16);
        if (symbol == 256) return kEntrySpecial | (kValueEndOfBlock << 16);
        if (symbol < 286)
            return (uint32_t{kLengthBase[symbol - 257]} << 16) |
                   (uint32_t{kLengthExtra[symbol - 257]} << 8);
        return kInvalidEntry;
    case CodeKind::Dist:
        if (symbol < 30)
            return (uint32_t{kDistBase[symbol]} << 16) | (uint32_t{kDistExtra[symbol]} << 8);
        return kInvalidEntry;
    case CodeKind::Precode:
        break;
    }
    return symbol << 16;
}

unsigned rootBitsOf(CodeKind kind) {
    switch (kind) {
    case CodeKind::LitLen:
        return kLitLenRootBits;
    case CodeKind::Dist:
        return kDistRootBits;
    case CodeKind::Precode:
        break;
    }
    return kPrecodeRootBits;
}

// Bytes with their bit order reversed.
constexpr auto kReversedBytes = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 8; ++i)
            if (b & (1u << i)) table[b] |= static_cast<uint8_t>(0x80u >> i);
    return table;
}();

// The low `bits` (at most 16) bits of code in reverse order.
unsigned reverseBits(unsigned code, unsigned bits) {
    const unsigned reversed16 =
        (unsigned{kReversedBytes[code & 0xFF]} << 8) | kReversedBytes[(code >> 8) & 0xFF];
    return reversed16 >> (16 - bits);
}

void fill(uint32_t *table, unsigned size, uint32_t entry) {
    for (unsigned i = 0; i < size; ++i)
        table[i] = entry;
}

} // namespace

bool buildHuffmanTable(CodeKind kind, const uint8_t *lengths, unsigned count, uint32_t *table,
                       unsigned capacity) {
    const unsigned root = rootBitsOf(kind);
    const unsigned rootSize = 1u << root;
    if (count > kLitLenSymbols || rootSize > capacity) return false;

    unsigned lengthCount[kMaxCodeBits + 1] = {};
    for (unsigned s = 0; s < count; ++s) {
        if (lengths[s] > kMaxCodeBits) return false;
        ++lengthCount[lengths[s]];
    }
    lengthCount[0] = 0;

    // Kraft sum: `left` is the number of unused codes at each length.
    int left = 1;
    unsigned maxLength = 0;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
        left = (left << 1) - static_cast<int>(lengthCount[len]);
        if (left < 0) return false; // over-subscribed
        if (lengthCount[len] != 0) maxLength = len;
    }
    if (maxLength == 0) {
        fill(table, rootSize, kInvalidEntry);
        return true;
    }
    if (left > 0) {
        // Incomplete: only a lone one-bit code is accepted; its unused code
        // decodes as invalid.
        if (maxLength > 1) return false;
        fill(table, rootSize, kInvalidEntry);
    }

    // Symbols in canonical order: by length, then by symbol.
    unsigned offset[kMaxCodeBits + 2] = {};
    for (unsigned len = 1; len <= kMaxCodeBits; ++len)
        offset[len + 1] = offset[len] + lengthCount[len];
    uint16_t sorted[kLitLenSymbols];
    for (unsigned s = 0; s < count; ++s)
        if (lengths[s] != 0) sorted[offset[lengths[s]]++] = static_cast<uint16_t>(s);

    unsigned remaining[kMaxCodeBits + 1];
    std::memcpy(remaining, lengthCount, sizeof remaining);
    unsigned code = 0;
    unsigned next = 0;
    unsigned nextFree = rootSize;
    unsigned linkPrefix = ~0u, linkStart = 0, linkBits = 0;
    for (unsigned len = 1; len <= maxLength; ++len, code <<= 1) {
        for (unsigned k = 0; k < lengthCount[len]; ++k, ++code, --remaining[len]) {
            const uint32_t info = symbolInfo(kind, sorted[next++]);
            const unsigned reversed = reverseBits(code, len);
            if (len <= root) {
                const uint32_t entry = info + len + (len << 8);
                for (unsigned i = reversed; i < rootSize; i += 1u << len)
                    table[i] = entry;
                continue;
            }
            const unsigned prefix = reversed & (rootSize - 1);
            if (prefix != linkPrefix) {
                // A new subtable, as wide as the codes sharing this prefix need.
                unsigned bits = len - root;
                int free = 1 << bits;
                for (unsigned l = len;; ++l, ++bits) {
                    free -= static_cast<int>(remaining[l]);
                    if (free <= 0 || l == maxLength) break;
                    free <<= 1;
                }
                if (nextFree + (1u << bits) > capacity) return false;
                table[prefix] = kEntryLink | kEntrySpecial | root | (bits << 8) | (nextFree << 16);
                linkPrefix = prefix;
                linkStart = nextFree;
                linkBits = bits;
                nextFree += 1u << bits;
            }
            const unsigned subLen = len - root;
            const uint32_t entry = info + subLen + (subLen << 8);
            for (unsigned i = reversed >> root; i < (1u << linkBits); i += 1u << subLen)
                table[linkStart + i] = entry;
        }
    }
    return true;
}

const FixedTables &fixedTables() {
    static const FixedTables *const tables = [] {
        static FixedTables built;
        uint8_t lengths[kLitLenSymbols];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        buildHuffmanTable(CodeKind::LitLen, lengths, kLitLenSymbols, built.litLen,
                          kLitLenTableSize);
        std::memset(lengths, 5, kDistSymbols);
        buildHuffmanTable(CodeKind::Dist, lengths, kDistSymbols, built.dist, kDistTableSize);
        return &built;
    }();
    return *tables;
}

} // namespace mszip
