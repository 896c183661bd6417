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

// What each symbol means, as an entry without its codeword bits (a length's
// or distance's extra bits already counted among the bits to drop).
constexpr auto kLitLenInfo = [] {
    std::array<uint32_t, kLitLenSymbols> info{};
    for (unsigned s = 0; s < kLitLenSymbols; ++s) {
        if (s < 256)
            info[s] = kEntryLiteral | (s << 16);
        else if (s == 256)
            info[s] = kEntrySpecial | (kValueEndOfBlock << 16);
        else if (s < 286)
            info[s] = (uint32_t{kLengthBase[s - 257]} << 16) | kLengthExtra[s - 257];
        else
            info[s] = kInvalidEntry;
    }
    return info;
}();
constexpr auto kDistInfo = [] {
    std::array<uint32_t, kDistSymbols> info{};
    for (unsigned s = 0; s < kDistSymbols; ++s)
        info[s] = s < 30 ? (uint32_t{kDistBase[s]} << 16) | kDistExtra[s] : kInvalidEntry;
    return info;
}();
constexpr auto kPrecodeInfo = [] {
    std::array<uint32_t, kPrecodeSymbols> info{};
    for (unsigned s = 0; s < kPrecodeSymbols; ++s)
        info[s] = s << 16;
    return info;
}();

// What building a table of a kind needs: its root width and its symbols.
struct KindTraits {
    unsigned rootBits;
    const uint32_t *info;
    unsigned symbols;
};

KindTraits traitsOf(CodeKind kind) {
    switch (kind) {
    case CodeKind::LitLen:
        return {kLitLenRootBits, kLitLenInfo.data(), kLitLenSymbols};
    case CodeKind::Dist:
        return {kDistRootBits, kDistInfo.data(), kDistSymbols};
    case CodeKind::Precode:
        break;
    }
    return {kPrecodeRootBits, kPrecodeInfo.data(), kPrecodeSymbols};
}

void fill(uint32_t *table, unsigned size, uint32_t entry) {
    for (unsigned i = 0; i < size; ++i)
        table[i] = entry;
}

// The entry of a symbol whose code takes `bits` bits of the table it is in.
uint32_t entryFor(const uint32_t *info, unsigned symbol, unsigned bits) {
    return info[symbol] + bits + (bits << 8);
}

// The canonical code after `codeword` (bit-reversed, `bits` long, not all
// ones), bit-reversed: the highest clear bit set and the bits above it
// cleared. Appending zeros to a bit-reversed code for a longer length changes
// nothing, so the result also serves the next length.
unsigned nextCodeword(unsigned codeword, unsigned bits) {
    const unsigned bit = 1u << (31 - __builtin_clz(codeword ^ ((1u << bits) - 1)));
    return (codeword & (bit - 1)) | bit;
}

// A table of an incomplete set: a lone one-bit code (codeword 0), the other
// half of the entries invalid.
void buildLoneCode(const uint32_t *info, unsigned symbol, unsigned rootSize, uint32_t *table) {
    const uint32_t entry = entryFor(info, symbol, 1);
    for (unsigned i = 0; i < rootSize; i += 2) {
        table[i] = entry;
        table[i + 1] = kInvalidEntry;
    }
}

} // namespace

// Codes of up to the root width are laid down in canonical order into the
// first 2^len entries, which double (a copy of themselves) each time the
// length grows, so that each short code ends up in every entry whose low bits
// it matches without a strided loop per symbol. Longer codes go to subtables,
// one per root prefix, sized by how many codes share the prefix.
bool buildHuffmanTable(CodeKind kind, const uint8_t *lengths, unsigned count, uint32_t *table,
                       unsigned capacity) {
    const KindTraits traits = traitsOf(kind);
    const unsigned root = traits.rootBits;
    const unsigned rootSize = 1u << root;
    const uint32_t *const info = traits.info;
    if (count > traits.symbols || rootSize > capacity) return false;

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

    // Symbols in canonical order: by length, then by symbol.
    unsigned offset[kMaxCodeBits + 2] = {};
    for (unsigned len = 1; len <= kMaxCodeBits; ++len)
        offset[len + 1] = offset[len] + lengthCount[len];
    uint16_t sorted[kLitLenSymbols];
    for (unsigned s = 0; s < count; ++s)
        if (lengths[s] != 0) sorted[offset[lengths[s]]++] = static_cast<uint16_t>(s);

    if (left > 0) {
        // Incomplete: only a lone one-bit code is accepted.
        if (maxLength > 1) return false;
        buildLoneCode(info, sorted[0], rootSize, table);
        return true;
    }

    // The code is complete, so its last codeword is all ones, at maxLength.
    const uint16_t *symbol = sorted;
    unsigned len = 1;
    while (lengthCount[len] == 0)
        ++len;
    unsigned remaining = lengthCount[len];
    unsigned codeword = 0;
    unsigned filled = 1u << len; // entries laid down so far, 2^len in the root
    while (len <= root) {
        do {
            table[codeword] = entryFor(info, *symbol++, len);
            if (codeword == filled - 1) {
                for (; len < root; ++len, filled <<= 1)
                    std::memcpy(table + filled, table, filled * sizeof table[0]);
                return true;
            }
            codeword = nextCodeword(codeword, len);
        } while (--remaining != 0);
        do {
            if (++len <= root) {
                std::memcpy(table + filled, table, filled * sizeof table[0]);
                filled <<= 1;
            }
        } while ((remaining = lengthCount[len]) == 0);
    }

    filled = rootSize;
    unsigned prefix = ~0u;
    unsigned start = 0;
    for (;;) {
        if ((codeword & (rootSize - 1)) != prefix) {
            // A new subtable, as wide as the codes sharing this prefix need.
            prefix = codeword & (rootSize - 1);
            start = filled;
            unsigned bits = len - root;
            unsigned used = remaining;
            while (used < (1u << bits)) {
                ++bits;
                used = (used << 1) + lengthCount[root + bits];
            }
            filled = start + (1u << bits);
            if (filled > capacity) return false;
            table[prefix] = kEntryLink | kEntrySpecial | (start << 16) | (bits << 8) | root;
        }
        const unsigned subLen = len - root;
        const uint32_t entry = entryFor(info, *symbol++, subLen);
        for (unsigned i = start + (codeword >> root); i < filled; i += 1u << subLen)
            table[i] = entry;
        if (codeword == (1u << len) - 1) return true;
        codeword = nextCodeword(codeword, len);
        if (--remaining == 0) {
            do
                remaining = lengthCount[++len];
            while (remaining == 0);
        }
    }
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
