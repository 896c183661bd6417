// Copies of back-references inside the output. Each copy writes exactly its
// own bytes and nothing after them: the bytes that follow in the buffer may
// still be the previous block's output, which later references read.
#pragma once

#include <cstdint>
#include <cstring>

namespace mszip {

// Writes n bytes at dst from distance bytes before it (distance >= 1, the
// source fully inside the buffer). Where source and destination overlap the
// repeated bytes come out as a byte-by-byte copy would make them.
inline void copyMatch(uint8_t *dst, uint32_t distance, uint32_t n) {
    const uint8_t *src = dst - distance;
    if (distance >= 16 && n >= 16) {
        uint8_t *const end = dst + n;
        while (end - dst > 16) {
            std::memcpy(dst, src, 16);
            dst += 16;
            src += 16;
        }
        std::memcpy(end - 16, end - 16 - distance, 16);
        return;
    }
    if (distance >= 8 && n >= 8) {
        uint8_t *const end = dst + n;
        while (end - dst > 8) {
            std::memcpy(dst, src, 8);
            dst += 8;
            src += 8;
        }
        std::memcpy(end - 8, end - 8 - distance, 8);
        return;
    }
    if (distance == 1) {
        std::memset(dst, *src, n);
        return;
    }
    if (distance < n) {
        // A short repeating pattern: lay it down once, then double the copied
        // run, whose source never overlaps what it writes.
        uint32_t done = distance;
        for (uint32_t i = 0; i < distance; ++i)
            dst[i] = src[i];
        while (done < n) {
            const uint32_t chunk = done < n - done ? done : n - done;
            std::memcpy(dst + done, dst, chunk);
            done += chunk;
        }
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
        dst[i] = src[i];
}

} // namespace mszip
