// Exact division by a model's total through a multiply and a shift. The coder
// scales cumulative frequencies to its range as cumulative * range / total;
// a divide instruction there would sit on the decoder's critical path twice
// per symbol, while a model's total takes only the values 1 to
// kQuantumModelLimit, so a table holds a reciprocal for each.
//
// Why it is exact: with s = kQuantumScaledBits + bit_width(total) and
// m = ceil(2^s / total), m * total = 2^s + e with 0 <= e < total <= 2^(s - 28).
// For value = q * total + r (r < total), value * m / 2^s = q + (r + value * e
// / 2^s) / total, and value * e / 2^s < 2^28 * 2^(s - 28) / 2^s = 1, so the
// fraction stays below 1 and the shift yields q. m stays below 2^29 + 1, so
// the product fits 64 bits.
#pragma once

#include "quantum_model.h"

#include <array>
#include <bit>
#include <cstdint>

// Every scaled value (a cumulative frequency, at most the limit, times a range
// of at most 2^16) lies below 2^kQuantumScaledBits.
constexpr int kQuantumScaledBits = 28;
static_assert(uint64_t{kQuantumModelLimit} << 16 < uint64_t{1} << kQuantumScaledBits);

constexpr int quantumReciprocalShift(uint32_t total) {
    return kQuantumScaledBits + std::bit_width(total);
}

constexpr std::array<uint32_t, kQuantumModelLimit + 1> makeQuantumReciprocals() {
    std::array<uint32_t, kQuantumModelLimit + 1> table{};
    for (uint32_t total = 1; total <= kQuantumModelLimit; ++total) {
        const uint64_t power = uint64_t{1} << quantumReciprocalShift(total);
        table[total] = uint32_t((power + total - 1) / total);
    }
    return table;
}

// ceil(2^shift / total) for each total; entry 0 is unused.
inline constexpr auto kQuantumReciprocal = makeQuantumReciprocals();

// value / total, exactly, for value < 2^kQuantumScaledBits and a model total
// (1 to kQuantumModelLimit: a model rescales as soon as its total passes the
// limit, so no coded symbol ever sees a larger one).
inline uint32_t quantumDivideByTotal(uint32_t value, uint32_t total) {
    return uint32_t((uint64_t{value} * kQuantumReciprocal[total]) >> quantumReciprocalShift(total));
}
