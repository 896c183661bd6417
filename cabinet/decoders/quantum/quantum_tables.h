// Slot tables of the Quantum format: how position and length slots map to a
// base value and a number of raw extra bits, and how many position slots each
// match selector may use for a given window.
#pragma once

#include <array>
#include <cstdint>

constexpr int kQuantumPositionSlots = 42;
constexpr int kQuantumLengthSlots = 27;

struct QuantumSlot {
    uint32_t base;
    uint8_t extraBits;
};

// Position slot i: extra bits max(0, i/2 - 1); bases accumulate 2^extra.
constexpr std::array<QuantumSlot, kQuantumPositionSlots> makeQuantumPositionSlots() {
    std::array<QuantumSlot, kQuantumPositionSlots> slots{};
    uint32_t base = 0;
    for (int i = 0; i < kQuantumPositionSlots; ++i) {
        const int extra = i / 2 > 1 ? i / 2 - 1 : 0;
        slots[i] = {base, static_cast<uint8_t>(extra)};
        base += 1u << extra;
    }
    return slots;
}

// Length slot i: no extra bits for slots 0, 1 and 26, else (i - 2) / 4.
constexpr std::array<QuantumSlot, kQuantumLengthSlots> makeQuantumLengthSlots() {
    std::array<QuantumSlot, kQuantumLengthSlots> slots{};
    uint32_t base = 0;
    for (int i = 0; i < kQuantumLengthSlots; ++i) {
        const int extra = (i < 2 || i == kQuantumLengthSlots - 1) ? 0 : (i - 2) / 4;
        slots[i] = {base, static_cast<uint8_t>(extra)};
        base += 1u << extra;
    }
    return slots;
}

inline constexpr auto kQuantumPositionSlot = makeQuantumPositionSlots();
inline constexpr auto kQuantumLengthSlot = makeQuantumLengthSlots();

// Match length of each selector: 4 and 5 have fixed lengths, 6 adds the coded
// length slot to this minimum.
constexpr uint32_t kQuantumLength4 = 3;
constexpr uint32_t kQuantumLength5 = 4;
constexpr uint32_t kQuantumLength6Min = 5;
constexpr uint32_t kQuantumMaxMatch = kQuantumLength6Min + 254;

// Position slots available to selectors 4, 5 and 6: the slots whose base lies
// below min(W, 4096), min(W, 2^18) and W.
constexpr int quantumPositionSlots4(int windowBits) {
    return 2 * windowBits < 24 ? 2 * windowBits : 24;
}
constexpr int quantumPositionSlots5(int windowBits) {
    return 2 * windowBits < 36 ? 2 * windowBits : 36;
}
constexpr int quantumPositionSlots6(int windowBits) {
    return 2 * windowBits;
}

constexpr int kQuantumMinWindowBits = 10;
constexpr int kQuantumMaxWindowBits = 21;
