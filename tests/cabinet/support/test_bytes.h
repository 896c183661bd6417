// Reproducible test payloads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes of a fixed linear congruential generator: the same for the same size
// and seed, barely compressible.
inline std::vector<uint8_t> pattern(size_t size, uint32_t seed = 1) {
    std::vector<uint8_t> bytes(size);
    for (auto &b : bytes)
        b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    return bytes;
}
