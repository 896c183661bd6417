// Position slots of the LZX match-offset coding: for every slot the number of
// extra bits that follow it and the formatted offset it starts at. A match's
// distance for slot s >= 3 is base(s) - 2 + extra; slots 0 to 2 name the
// repeated offsets.
#pragma once

#include <array>
#include <cstdint>

namespace lzx {

constexpr int kMaxSlots = 51; // slots 0 to 50; 50 ends at 2^21

constexpr std::array<uint8_t, kMaxSlots> makeExtraBits() {
    std::array<uint8_t, kMaxSlots> bits{};
    for (int i = 0; i < kMaxSlots; ++i)
        bits[i] = static_cast<uint8_t>(i < 4 ? 0 : i < 38 ? i / 2 - 1 : 17);
    return bits;
}

constexpr std::array<uint32_t, kMaxSlots> makeSlotBase(const std::array<uint8_t, kMaxSlots> &x) {
    std::array<uint32_t, kMaxSlots> base{};
    for (int i = 0; i + 1 < kMaxSlots; ++i)
        base[i + 1] = base[i] + (1u << x[i]);
    return base;
}

inline constexpr std::array<uint8_t, kMaxSlots> kExtraBits = makeExtraBits();
inline constexpr std::array<uint32_t, kMaxSlots> kSlotBase = makeSlotBase(kExtraBits);

// Number of position slots for a window of `windowSize` bytes: slots are
// added from 4 on until their offsets cover the window.
constexpr int slotCountForWindow(uint32_t windowSize) {
    int slots = 4;
    uint64_t covered = 4;
    while (covered < windowSize && slots < kMaxSlots) {
        covered += uint64_t{1} << kExtraBits[slots];
        ++slots;
    }
    return slots;
}

// The published slot counts for window bits 15 to 21, and a few bases.
static_assert(slotCountForWindow(1u << 15) == 30 && slotCountForWindow(1u << 16) == 32 &&
              slotCountForWindow(1u << 17) == 34 && slotCountForWindow(1u << 18) == 36 &&
              slotCountForWindow(1u << 19) == 38 && slotCountForWindow(1u << 20) == 42 &&
              slotCountForWindow(1u << 21) == 50);
static_assert(kSlotBase[4] == 4 && kSlotBase[11] == 48 && kSlotBase[36] == 262144 &&
              kSlotBase[37] == 393216 && kSlotBase[39] == 655360 && kSlotBase[50] == 2097152);

constexpr int kMainLiterals = 256;
constexpr int kMaxMainSymbols = kMainLiterals + 8 * 50;
constexpr int kLengthSymbols = 249;
constexpr int kAlignedSymbols = 8;
constexpr int kPretreeSymbols = 20;
constexpr int kMinMatch = 2;
constexpr uint32_t kMaxMatch = 257;

} // namespace lzx
