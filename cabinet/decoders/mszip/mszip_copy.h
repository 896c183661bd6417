// Copies of back-references inside the output. Each copy writes exactly its
// own bytes and nothing after them: the bytes that follow in the buffer may
// still be the previous block's output, which later references read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mszip {

// Copies n bytes between ranges that do not overlap, in a few wide moves
// that may write some bytes twice but none outside dst[0, n).
inline void copyDisjoint(uint8_t *dst, const uint8_t *src, uint32_t n) {
    if (n >= 16) {
        uint8_t *const end = dst + n;
        const uint8_t *const srcEnd = src + n;
        while (end - dst > 16) {
            std::memcpy(dst, src, 16);
            dst += 16;
            src += 16;
        }
        std::memcpy(end - 16, srcEnd - 16, 16);
    } else if (n >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + n - 4, src + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(dst, src, 2);
        std::memcpy(dst + n - 2, src + n - 2, 2);
    } else if (n == 1) {
        *dst = *src;
    }
}

// Copies n bytes, in chunks of `chunk` bytes (at most the distance, so each
// chunk reads only bytes already final), the last chunk ending exactly at n.
template <uint32_t chunk> inline void copyChunked(uint8_t *dst, uint32_t distance, uint32_t n) {
    uint8_t *const end = dst + n;
    while (end - dst > static_cast<std::ptrdiff_t>(chunk)) {
        std::memcpy(dst, dst - distance, chunk);
        dst += chunk;
    }
    std::memcpy(end - chunk, end - chunk - distance, chunk);
}

// Writes n bytes at dst from distance bytes before it (distance >= 1, the
// source fully inside the buffer). Where source and destination overlap the
// repeated bytes come out as a byte-by-byte copy would make them.
[[gnu::always_inline]] inline void copyMatch(uint8_t *dst, uint32_t distance, uint32_t n) {
    if (distance >= n) {
        copyDisjoint(dst, dst - distance, n);
    } else if (distance >= 16) {
        copyChunked<16>(dst, distance, n);
    } else if (distance >= 8) {
        copyChunked<8>(dst, distance, n);
    } else if (distance == 1) {
        std::memset(dst, dst[-1], n);
    } else if (n <= 16) {
        const uint8_t *src = dst - distance;
        for (uint32_t i = 0; i < n; ++i)
            dst[i] = src[i];
    } else {
        // A short repeating pattern: lay it down once, then double the run,
        // whose source never overlaps what it writes.
        const uint8_t *src = dst - distance;
        for (uint32_t i = 0; i < distance; ++i)
            dst[i] = src[i];
        uint32_t done = distance;
        while (done < n) {
            const uint32_t part = done < n - done ? done : n - done;
            std::memcpy(dst + done, dst, part);
            done += part;
        }
    }
}

} // namespace mszip
