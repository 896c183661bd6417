// Least-significant-bit-first input over one block's bytes, through a 64-bit
// buffer.
//
// Two ways of topping up the buffer:
//  - the fast one loads eight bytes at once and may only run while at least
//    eight bytes remain. It leaves the buffer's bits above `count` holding the
//    input bits that follow, which later top-ups write again unchanged;
//  - the careful one adds a byte at a time and, once the input is used up,
//    adds zero bytes (`padding`) so that a code's look-ahead may run past the
//    last byte. Taking any of those zero bits is an input overrun: it shows as
//    fewer bits in the buffer than padding bits added.
#pragma once

#include <cstdint>
#include <cstring>

namespace mszip {

struct BitInput {
    const uint8_t *next;
    const uint8_t *end;
    uint64_t buffer;
    unsigned count;
    unsigned padding; // zero bytes added after the end of the input
};

inline uint64_t load64le(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

inline uint64_t lowBits(uint64_t v, unsigned n) {
    return v & ((uint64_t{1} << n) - 1);
}

// True once a bit beyond the end of the input has been taken.
inline bool overrun(const BitInput &in) {
    return in.count < in.padding * 8;
}

// Tops the buffer up to more than 56 bits a byte at a time; false on overrun.
inline bool refillCareful(BitInput &in) {
    if (overrun(in)) return false;
    while (in.count <= 56) {
        uint64_t byte = 0;
        if (in.next < in.end)
            byte = *in.next++;
        else
            ++in.padding;
        in.buffer |= byte << in.count;
        in.count += 8;
    }
    return true;
}

inline void dropBits(BitInput &in, unsigned n) {
    in.buffer >>= n;
    in.count -= n;
}

// Takes n (at most 32) bits that the buffer holds.
inline uint32_t takeBits(BitInput &in, unsigned n) {
    const uint32_t v = static_cast<uint32_t>(lowBits(in.buffer, n));
    dropBits(in, n);
    return v;
}

} // namespace mszip
