#include "cab_format.h"

namespace cabfmt {

uint32_t checksum(const uint8_t *data, size_t size, uint32_t seed) {
    uint32_t sum = seed;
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
