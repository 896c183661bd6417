// The deflate format as the MSZIP compressor writes it (RFC 1951): alphabet
// sizes, code length limits, the length and distance symbols with their
// extra bits, the order in which code-length code lengths are sent, and the
// fixed code's lengths.
#pragma once

#include <array>
#include <cstdint>

namespace mszipenc {

constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 258;
constexpr uint32_t kMaxDistance = 32768;
// Uncompressed bytes of one MSZIP block at most, and the history a block may
// reach into.
constexpr uint32_t kMszipBlockMax = 32768;

constexpr int kLiterals = 256;
constexpr int kEndOfBlock = 256;
constexpr int kFirstLengthSymbol = 257;
constexpr int kLengthSymbols = 29;
// Literal/length symbols that a block may use; the fixed code defines two more.
constexpr int kLitLenSymbols = kFirstLengthSymbol + kLengthSymbols; // 286
constexpr int kFixedLitLenSymbols = 288;
constexpr int kDistSymbols = 30;
constexpr int kFixedDistSymbols = 32;
constexpr int kCodeLengthSymbols = 19;

constexpr int kMaxCodeLength = 15;
constexpr int kMaxCodeLengthCodeLength = 7;

// Block types in the 2-bit header field.
constexpr uint32_t kStoredBlock = 0;
constexpr uint32_t kFixedBlock = 1;
constexpr uint32_t kDynamicBlock = 2;
constexpr uint32_t kStoredBlockMax = 65535;

// Code-length symbols: 16 repeats the previous length 3..6 times (2 extra
// bits), 17 sends 3..10 zeros (3 bits), 18 sends 11..138 zeros (7 bits).
constexpr int kRepeatPrevious = 16;
constexpr int kRepeatZeros = 17;
constexpr int kRepeatManyZeros = 18;

// The order in which the code-length code's lengths are sent.
constexpr std::array<uint8_t, kCodeLengthSymbols> kCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr std::array<uint16_t, kLengthSymbols> kLengthBase = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, kLengthSymbols> kLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

constexpr std::array<uint16_t, kDistSymbols> kDistBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, kDistSymbols> kDistExtraBits = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                              4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                              9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Length symbol index (0..28, add kFirstLengthSymbol for the symbol) of
// every match length 3..258, by length - 3. 258 has a symbol of its own (285
// with no extra bits), never 284 with all five extra bits set.
constexpr std::array<uint8_t, kMaxMatch - kMinMatch + 1> kLengthIndex = [] {
    std::array<uint8_t, kMaxMatch - kMinMatch + 1> index{};
    for (int s = 0; s < kLengthSymbols; ++s) {
        const int next = s + 1 < kLengthSymbols ? kLengthBase[s + 1] : kMaxMatch + 1;
        for (int length = kLengthBase[s]; length < next; ++length)
            index[length - kMinMatch] = uint8_t(s);
    }
    return index;
}();

constexpr int lengthIndex(uint32_t length) {
    return kLengthIndex[length - kMinMatch];
}

// Distance symbol (0..29) of a distance 1..32768: two symbols per power of two
// from 5 on, the bit below the top one choosing between them.
constexpr int distanceSymbol(uint32_t distance) {
    const uint32_t d = distance - 1;
    if (d < 4) return int(d);
    const int top = 31 - __builtin_clz(d);
    return 2 * top + int((d >> (top - 1)) & 1);
}

// The fixed code's literal/length lengths: 8 for 0..143, 9 for 144..255,
// 7 for 256..279, 8 for 280..287; every distance has 5 bits.
constexpr int fixedLitLenLength(int symbol) {
    return symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
}
constexpr int kFixedDistLength = 5;

} // namespace mszipenc
