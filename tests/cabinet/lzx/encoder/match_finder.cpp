/*
 * Walks the data once and greedily emits one token per step: at each position it tries the three
 * most recent distances, then up to 48 earlier positions with the same 3-byte hash, and takes the
 * longest match of at least 2 bytes, else a literal. The `head` table holds the newest position
 * for each hash, and `previous` links every position to the older one with the same hash, so a
 * chain runs from near to far. Every position consumed is inserted before moving on. The recent
 * distances are reordered after each match.
 */
#include "match_finder.h"

#include <algorithm>

namespace lzxenc {
namespace {

constexpr uint32_t kMaxMatch = 257;
constexpr uint32_t kMinMatch = 2;
constexpr int kHashBits = 16;
constexpr int kChainLimit = 48;

uint32_t hash3(const uint8_t *p) {
    const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    // Packs three bytes little-endian, multiplies by the constant and keeps the top 16 bits, an
    // index into the 65536 slots of `head`.
    return (v * 2654435761u) >> (32 - kHashBits);
}

uint32_t matchLength(const std::vector<uint8_t> &data, size_t pos, uint32_t distance) {
    const size_t limit = std::min<size_t>(kMaxMatch, data.size() - pos);
    uint32_t len = 0;
    // The source runs `distance` bytes behind and may overlap the bytes being matched: over
    // "aaaaa" at pos 1, distance 1 gives 4. Callers keep distance at most pos.
    while (len < limit && data[pos + len] == data[pos + len - distance])
        ++len;
    return len;
}

} // namespace

std::vector<Token> findMatches(const std::vector<uint8_t> &data, uint32_t maxDistance) {
    std::vector<Token> tokens;
    std::vector<int32_t> head(size_t{1} << kHashBits, -1);
    std::vector<int32_t> previous(data.size(), -1);
    // All start at 1, so they are skipped at pos 0 (d > pos), and from pos 1 a run of one repeated
    // byte is found without the hash chain.
    uint32_t recent[3] = {1, 1, 1};

    auto insert = [&](size_t pos) {
        // The last two positions cannot be hashed, so they never enter a chain.
        if (pos + 3 > data.size()) return;
        const uint32_t h = hash3(&data[pos]);
        previous[pos] = head[h];
        head[h] = static_cast<int32_t>(pos);
    };

    size_t pos = 0;
    while (pos < data.size()) {
        uint32_t bestLen = 0, bestDist = 0;
        // Recent distances are cheap to code: prefer them unless beaten by 2.
        for (uint32_t d : recent) {
            if (d == 0 || d > pos || d > maxDistance) continue;
            const uint32_t len = matchLength(data, pos, d);
            if (len > bestLen) bestLen = len, bestDist = d;
        }
        if (bestLen < kMaxMatch && pos + 3 <= data.size()) {
            int64_t candidate = head[hash3(&data[pos])];
            for (int steps = 0; candidate >= 0 && steps < kChainLimit; ++steps) {
                const uint64_t d = pos - static_cast<size_t>(candidate);
                // Chains run from newest to oldest, so distances only grow and the first one out
                // of range ends the search.
                if (d > maxDistance) break;
                const uint32_t len = matchLength(data, pos, static_cast<uint32_t>(d));
                // If a recent distance gave 5 bytes, a chain candidate needs 7 or more; a 2-byte
                // match can come only from a recent distance.
                if (len >= 3 && len > bestLen + 1)
                    bestLen = len, bestDist = static_cast<uint32_t>(d);
                candidate = previous[static_cast<size_t>(candidate)];
            }
        }

        if (bestLen >= kMinMatch) {
            tokens.push_back(Token::match(bestLen, bestDist));
            // Move-to-front: {4, 9, 20} after using 20 becomes {20, 9, 4}, because the swap sends
            // the old front to slot 2. A new distance drops the oldest.
            if (bestDist != recent[0]) {
                if (bestDist == recent[1]) {
                    std::swap(recent[0], recent[1]);
                } else if (bestDist == recent[2]) {
                    std::swap(recent[0], recent[2]);
                } else {
                    recent[2] = recent[1];
                    recent[1] = recent[0];
                    recent[0] = bestDist;
                }
            }
            // Positions inside the match are inserted too, so later searches can start a match at
            // any of them.
            for (uint32_t i = 0; i < bestLen; ++i)
                insert(pos + i);
            pos += bestLen;
        } else {
            tokens.push_back(Token::literal(data[pos]));
            insert(pos);
            ++pos;
        }
    }
    return tokens;
}

} // namespace lzxenc
