/*
 * Files each position at the front of its hash's chain, storing positions plus one so that zero
 * ends a chain.
 */
#include "hash_chain_finder.h"

#include <algorithm>

namespace lz {
namespace {

constexpr int kHashBits = 17;

} // namespace

HashChainFinder::HashChainFinder(const uint8_t *data, size_t size, uint32_t maxDistance,
                                 int maxChain, uint32_t niceLength, int hashBytes)
    : data_(data), size_(size), maxDistance_(maxDistance), maxChain_(maxChain),
      niceLength_(niceLength), hashBytes_(hashBytes), head_(size_t{1} << kHashBits, 0) {
    // The ring covers the window and never more than the data.
    size_t ring = 1;
    // A 32768-byte window over a million bytes gives a 65536-entry ring, and over 100 bytes a
    // 128-entry ring.
    while (ring < std::min<size_t>(size_t{maxDistance} + 1, std::max<size_t>(size, 1)))
        ring <<= 1;
    ringMask_ = uint32_t(ring - 1);
    previous_.assign(ring, 0);
}

uint32_t HashChainFinder::hashAt(size_t at) const {
    uint32_t v = uint32_t{data_[at]} | uint32_t{data_[at + 1]} << 8 | uint32_t{data_[at + 2]} << 16;
    if (hashBytes_ == 4) v |= uint32_t{data_[at + 3]} << 24;
    // Multiplicative hashing keeps the product's top 17 bits as the index into head_.
    return (v * 2654435761u) >> (32 - kHashBits);
}

void HashChainFinder::file(size_t at) {
    if (at + size_t(hashBytes_) > size_) return;
    const uint32_t hash = hashAt(at);
    previous_[at & ringMask_] = head_[hash];
    head_[hash] = uint32_t(at + 1);
}

void HashChainFinder::skipTo(size_t at) {
    for (; filed_ < at; ++filed_)
        file(filed_);
}

} // namespace lz
