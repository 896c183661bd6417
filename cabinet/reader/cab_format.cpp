#include "cab_format.h"

#include <bit>
#include <cstring>

namespace cabfmt {

namespace {

// XOR of every little-endian 32-bit word of the first size / 32 * 32 bytes,
// 32 bytes a step, for little-endian hosts only: there an 8-byte load holds
// two words side by side, so four 64-bit lanes take eight words at once, and
// the two halves of their XOR give the 32-bit result. Elsewhere checksum
// leaves it out and its word loop does it all.
uint32_t wideWords(const uint8_t *data, size_t size) {
    uint64_t lanes[4] = {};
    for (; size >= 32; size -= 32, data += 32) {
        for (int i = 0; i < 4; ++i) {
            uint64_t word;
            std::memcpy(&word, data + 8 * i, sizeof word);
            lanes[i] ^= word;
        }
    }
    const uint64_t all = lanes[0] ^ lanes[1] ^ lanes[2] ^ lanes[3];
    return uint32_t(all) ^ uint32_t(all >> 32);
}

} // namespace

uint32_t checksum(const uint8_t *data, size_t size, uint32_t seed) {
    uint32_t sum = seed;
    if constexpr (std::endian::native == std::endian::little) {
        const size_t wide = size & ~size_t(31);
        sum ^= wideWords(data, wide);
        data += wide;
        size -= wide;
    }
    size_t words = size / 4;
    for (size_t i = 0; i < words; ++i, data += 4)
        sum ^= get32(data);
    switch (size & 3) {
    case 3:
        sum ^= (uint32_t(data[0]) << 16) ^ (uint32_t(data[1]) << 8) ^ data[2];
        break;
    case 2:
        sum ^= (uint32_t(data[0]) << 8) ^ data[1];
        break;
    case 1:
        sum ^= data[0];
        break;
    default:
        break;
    }
    return sum;
}

} // namespace cabfmt
