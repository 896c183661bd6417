/*
 * Builds canonical-code decode tables from code lengths and, for the main tree, merges two short
 * literal codes into one entry. buildDecodeTable gives codes out by length in symbol order, fills
 * every direct entry a short code prefixes, and hangs longer codes on a tree taken from `nodes`.
 * pairLiterals works only on a finished table.
 */
#include "lzx_huffman.h"

#include <cstring>

namespace lzx {

bool buildDecodeTable(const uint8_t *lengths, int symbolCount, int tableBits, uint32_t *entries,
                      uint32_t *nodes) {
    uint32_t count[kMaxCodeLength + 1] = {};
    for (int s = 0; s < symbolCount; ++s) {
        if (lengths[s] > kMaxCodeLength) return false;
        ++count[lengths[s]];
    }

    // Start of each length's codes, left-aligned in a 16-bit code space.
    uint32_t next[kMaxCodeLength + 2] = {};
    for (int len = 1; len <= kMaxCodeLength; ++len)
        next[len + 1] = next[len] + (count[len] << (kMaxCodeLength - len));
    const uint32_t used = next[kMaxCodeLength + 1];

    const uint32_t tableSize = 1u << tableBits;
    std::memset(entries, 0, tableSize * sizeof *entries);
    if (used == 0) return true;
    // Only a complete code fills the 16-bit space exactly: lengths {1,2,2} give used = 65536,
    // whereas {1,2} stop at 49152 and are refused.
    if (used != (1u << kMaxCodeLength)) return false;

    uint32_t nodeCount = 0;
    // A complete code of n used symbols needs at most n - 1 tree nodes, which is within this
    // limit.
    const uint32_t nodeLimit = static_cast<uint32_t>(symbolCount);
    for (int s = 0; s < symbolCount; ++s) {
        const int len = lengths[s];
        if (len == 0) continue;
        const uint32_t code = next[len];
        next[len] += 1u << (kMaxCodeLength - len);
        const uint32_t leaf = static_cast<uint32_t>(s) << 16 |
                              (static_cast<uint32_t>(s) & 0xFF) << 8 | static_cast<uint32_t>(len);
        // The top tableBits bits of the left-aligned code pick the entry; a length-10 code in a
        // 12-bit table fills 4 entries.
        const uint32_t index = code >> (kMaxCodeLength - tableBits);
        if (len <= tableBits) {
            const uint32_t span = 1u << (tableBits - len);
            for (uint32_t i = 0; i < span; ++i)
                entries[index + i] = leaf;
            continue;
        }
        // Walk (and grow) the tree below the entry, one code bit per level.
        uint32_t *slot = &entries[index];
        for (int depth = tableBits; depth < len; ++depth) {
            if (!(*slot & kNodeFlag)) {
                if (nodeCount == nodeLimit) return false;
                nodes[2 * nodeCount] = 0;
                nodes[2 * nodeCount + 1] = 0;
                *slot = kNodeFlag | nodeCount++;
            }
            // Depth counts code bits from the most significant, so depth tableBits reads the first
            // bit past the direct index.
            const uint32_t bit = (code >> (kMaxCodeLength - 1 - depth)) & 1;
            slot = &nodes[2 * (*slot & ~kNodeFlag) + bit];
        }
        *slot = leaf;
    }
    return true;
}

void pairLiterals(int tableBits, uint32_t *entries) {
    const uint32_t size = 1u << tableBits, mask = size - 1;
    // The second code is looked up among the single entries, so pairs are
    // made from a copy.
    uint32_t singles[1u << 12];
    if (size > sizeof singles / sizeof *singles) return;
    std::memcpy(singles, entries, size * sizeof *entries);
    for (uint32_t i = 0; i < size; ++i) {
        const uint32_t first = singles[i];
        const int firstLength = entryLength(first);
        if (first >= kFirstNonLiteral || firstLength == 0 || firstLength >= tableBits) continue;
        // Shifting out the first code leaves the following bits at the top of the index, zeros
        // below; a second code that fits the remaining bits is repeated over those zero positions.
        const uint32_t second = singles[(i << firstLength) & mask];
        const int secondLength = entryLength(second);
        if (second >= kFirstNonLiteral || secondLength == 0 ||
            secondLength > tableBits - firstLength)
            continue;
        // The length covers both codes, e.g. 5 + 6 = 11 in a 12-bit table.
        entries[i] = (first & 0xFF00) | (second & 0xFF0000) | kPairFlag |
                     static_cast<uint32_t>(firstLength + secondLength);
    }
}

} // namespace lzx
