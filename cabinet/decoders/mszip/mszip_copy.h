// Copies of back-references inside the output. The exact copies write their
// own bytes and nothing after them, for the end of a block, where the
// output's room ends; the wide copy may write up to 39 bytes past the match's
// end, for the body of a block, where later output overwrites them.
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

inline void move8(uint8_t *dst, const uint8_t *src) {
    uint64_t v;
    std::memcpy(&v, src, 8);
    std::memcpy(dst, &v, 8);
}

// Writes n (>= 1) bytes at dst from distance bytes before it, like a
// byte-by-byte copy, in 8-byte moves that may write up to kWideCopyOverrun - 1
// bytes past dst + n (and may read bytes after dst that it then overwrites).
// Each move reads only bytes that are already final once it has read them.
// Five moves come before the first test of the end, as most matches are
// short.
constexpr uint32_t kWideCopyOverrun = 40;

[[gnu::always_inline]] inline void copyMatchWide(uint8_t *dst, uint32_t distance, uint32_t n) {
    uint8_t *const end = dst + n;
    if (distance >= 8) {
        const uint8_t *src = dst - distance;
        do {
            move8(dst, src);
            move8(dst + 8, src + 8);
            move8(dst + 16, src + 16);
            move8(dst + 24, src + 24);
            move8(dst + 32, src + 32);
            dst += 40;
            src += 40;
        } while (dst < end);
    } else if (distance == 1) {
        const uint64_t v = uint64_t{dst[-1]} * 0x0101010101010101u;
        do {
            std::memcpy(dst, &v, 8);
            std::memcpy(dst + 8, &v, 8);
            std::memcpy(dst + 16, &v, 8);
            std::memcpy(dst + 24, &v, 8);
            dst += 32;
        } while (dst < end);
    } else {
        // A pattern of 2 to 7 bytes: each move from `distance` back gets
        // `distance` bytes right, so step by the distance until at least 8
        // bytes are right; the pattern then also repeats at that whole
        // number of periods, from where 8-byte moves are safe.
        uint8_t *p = dst;
        do {
            move8(p, p - distance);
            p += distance;
        } while (p < dst + 8);
        const uint32_t period = static_cast<uint32_t>(p - dst);
        while (p < end) {
            move8(p, p - period);
            p += 8;
        }
    }
}

} // namespace mszip
