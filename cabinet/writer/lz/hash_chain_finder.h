// Hash-chain match finder over a sliding window, for the LZX, Quantum and
// MSZIP compressors.
//
// Every position is filed under a hash of its next three or four bytes (four
// keeps the chains of binary data free of the many short coincidences); `head_`
// holds the newest position per hash and `previous_` links each position to
// the older one with the same hash. `previous_` is a ring of one window's
// entries, indexed by position modulo the window, so memory stays bounded by
// the window (4 bytes per window byte plus the head table) whatever the input
// size. A link is only followed while its distance is inside the window, so
// a ring slot overwritten by a newer position is never read.
//
// Positions must be filed in order, each once (`skipTo` files the ones a
// match jumps over). A search walks at most `maxChain` links (or fewer when
// the caller asks) and stops early at a match of `niceLength`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lz {

struct Match {
    uint32_t length = 0;
    uint32_t distance = 0;
};

// Bytes that data[at..] and data[at - distance..] share, up to `limit`.
inline uint32_t commonLength(const uint8_t *data, size_t at, size_t distance, uint32_t limit);

class HashChainFinder {
public:
    // `maxDistance` is the farthest a match may reach back (at most the
    // window); `data` must outlive the finder.
    HashChainFinder(const uint8_t *data, size_t size, uint32_t maxDistance, int maxChain,
                    uint32_t niceLength, int hashBytes);

    // The longest match of at least 3 bytes and more than `beat` (none:
    // length 0) at `at`, at most `limit` long, whose distance
    // `acceptable(length, distance)` allows, walking at most `chain` links
    // (0: the finder's depth); files `at` (and every position before it not
    // filed yet).
    template <typename Acceptable>
    Match longestAt(size_t at, uint32_t limit, Acceptable acceptable, int chain = 0,
                    uint32_t beat = 2);

    // Files every position before `at`.
    void skipTo(size_t at);

private:
    uint32_t hashAt(size_t at) const;
    void file(size_t at);

    const uint8_t *data_;
    size_t size_;
    uint32_t maxDistance_;
    int maxChain_;
    uint32_t niceLength_;
    int hashBytes_;
    uint32_t ringMask_;
    size_t filed_ = 0;               // positions below this are filed
    std::vector<uint32_t> head_;     // per hash: newest position + 1, 0 for none
    std::vector<uint32_t> previous_; // per position mod ring: older position + 1, 0 for none
};

inline uint32_t commonLength(const uint8_t *data, size_t at, size_t distance, uint32_t limit) {
    const uint8_t *a = data + at, *b = a - distance;
    uint32_t length = 0;
    while (length + 8 <= limit) {
        uint64_t x, y;
        __builtin_memcpy(&x, a + length, 8);
        __builtin_memcpy(&y, b + length, 8);
        if (x != y) return length + uint32_t(__builtin_ctzll(x ^ y) >> 3);
        length += 8;
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

template <typename Acceptable>
Match HashChainFinder::longestAt(size_t at, uint32_t limit, Acceptable acceptable, int chain,
                                 uint32_t beat) {
    skipTo(at);
    Match best{std::max<uint32_t>(beat, 2), 0};
    if (at + size_t(hashBytes_) > size_) {
        filed_ = at + 1;
        return {};
    }
    const uint32_t hash = hashAt(at);
    uint32_t candidate = head_[hash];
    previous_[at & ringMask_] = candidate;
    head_[hash] = uint32_t(at + 1);
    filed_ = at + 1;
    if (limit <= best.length) return {};
    const int steps = chain > 0 ? chain : maxChain_;
    for (int step = 0; candidate != 0 && step < steps; ++step) {
        const size_t from = candidate - 1;
        const size_t distance = at - from;
        if (distance > maxDistance_) break;
        // Only a candidate that matches the byte after the best so far can win.
        if (data_[from + best.length] == data_[at + best.length]) {
            const uint32_t length = commonLength(data_, at, distance, limit);
            if (length > best.length && acceptable(length, uint32_t(distance))) {
                best = {length, uint32_t(distance)};
                if (length >= niceLength_ || length == limit) break;
            }
        }
        candidate = previous_[from & ringMask_];
    }
    return best.distance ? best : Match{};
}

} // namespace lz
