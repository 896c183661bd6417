// The frequency models and slot tables, checked against hand-worked values:
// the round trips cannot see a fault that encoder and decoder share.
#include "quantum/quantum_model.h"
#include "quantum/quantum_reciprocal.h"
#include "quantum/quantum_tables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a model straight from chosen cumulative values and symbols, skipping init so that rescale
// can start from any state. The terminating entry has cumulative 0 and symbol equal to the count.
QuantumModel makeModel(int countdown, const std::vector<uint16_t> &cumulative,
                       const std::vector<uint16_t> &symbols) {
    QuantumModel model{};
    model.symbols = int(symbols.size());
    model.rescaleCountdown = countdown;
    for (size_t i = 0; i < symbols.size(); ++i)
        model.entries[i] = {cumulative[i], symbols[i]};
    model.entries[symbols.size()] = {0, uint16_t(symbols.size())};
    return model;
}

TEST(QuantumModel, InitGivesEverySymbolFrequencyOne) {
    QuantumModel model{};
    // Seven symbols give entry i the cumulative 7 - i, meaning every frequency is 1, with a
    // countdown of 4.
    quantumModelInit(model, 7);
    EXPECT_EQ(model.rescaleCountdown, 4);
    for (int i = 0; i <= 7; ++i) {
        EXPECT_EQ(model.entries[i].cumulative, 7 - i);
        EXPECT_EQ(model.entries[i].symbol, i);
    }
}

TEST(QuantumModel, AdaptRaisesEntriesUpToTheSymbol) {
    QuantumModel model{};
    quantumModelInit(model, 4);
    // Adapting index 2 adds 8 to entries 0..2: 4, 3, 2 become 12, 11, 10. Entries 3 and 4 stay at
    // 1 and 0.
    quantumModelAdapt(model, 2);
    const uint16_t expected[] = {12, 11, 10, 1, 0};
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(model.entries[i].cumulative, expected[i]) << i;
}

struct RescaleCase {
    const char *name;
    int countdown;
    std::vector<uint16_t> cumulative, symbols;
    std::vector<uint16_t> expectCumulative, expectSymbols;
    int expectCountdown;
};

// In a rebuild, the single frequencies are halved rounding up, sorted, then summed again. For
// "rebuild keeps order", {1900, 5, 2} has frequencies 1895, 3, 2, which halve to 948, 2, 1 and sum
// back to 951, 3, 1. A rebuild sets the countdown to 50, and a halving lowers it by one.
TEST(QuantumModel, RescaleHalvesOrRebuilds) {
    const RescaleCase cases[] = {
        // Halving keeps the values strictly decreasing.
        {"halve", 4, {3801, 10, 5}, {0, 1, 2}, {1900, 5, 2}, {0, 1, 2}, 3},
        {"halve lifts equal neighbours", 2, {3801, 3, 2}, {0, 1, 2}, {1900, 2, 1}, {0, 1, 2}, 1},
        // Rebuild: halved single frequencies sorted by exchange.
        {"rebuild keeps order", 1, {1900, 5, 2}, {0, 1, 2}, {951, 3, 1}, {0, 1, 2}, 50},
        {"rebuild sorts", 1, {10, 9, 1}, {0, 1, 2}, {6, 2, 1}, {1, 0, 2}, 50},
        // Exchange sort swaps 0 and 2 and so reverses the tie of 0 and 1.
        {"rebuild tie order", 1, {5, 4, 3}, {0, 1, 2}, {4, 2, 1}, {2, 1, 0}, 50},
    };
    for (const RescaleCase &c : cases) {
        QuantumModel model = makeModel(c.countdown, c.cumulative, c.symbols);
        quantumModelRescale(model);
        EXPECT_EQ(model.rescaleCountdown, c.expectCountdown) << c.name;
        for (size_t i = 0; i < c.symbols.size(); ++i) {
            EXPECT_EQ(model.entries[i].cumulative, c.expectCumulative[i]) << c.name << " " << i;
            EXPECT_EQ(model.entries[i].symbol, c.expectSymbols[i]) << c.name << " " << i;
        }
        // The terminating entry must stay at 0 whichever path rescale takes.
        EXPECT_EQ(model.entries[c.symbols.size()].cumulative, 0) << c.name;
    }
}

// The countdown starts at 4 and falls by one per halving, so the first three rescales halve and
// the fourth rebuilds and sorts. Per round, symbols 0..6 are coded 1, 4, 7, 3, 6, 2, 5 times,
// which gives the expected order 2, 4, 6, 1, 3, 5, 0.
TEST(QuantumModel, FourthRescaleOrdersSymbolsByFrequency) {
    QuantumModel model{};
    quantumModelInit(model, 7);
    // Symbol s is coded (s * 3) % 7 + 1 times in every round of 28.
    int rescales = 0;
    while (rescales < 4) {
        for (int s = 0; s < 7 && rescales < 4; ++s) {
            for (int k = 0; k < (s * 3) % 7 + 1 && rescales < 4; ++k) {
                int i = 0;
                // The symbol's current index is looked up on every pass, because a rebuild can
                // reorder entries.
                while (model.entries[i].symbol != s)
                    ++i;
                const int before = model.rescaleCountdown;
                quantumModelAdapt(model, i);
                // A rescale is detected by the countdown changing.
                rescales += model.rescaleCountdown != before;
            }
        }
    }
    EXPECT_EQ(model.rescaleCountdown, 50);
    const int expectedOrder[] = {2, 4, 6, 1, 3, 5, 0}; // most to least frequent
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(model.entries[i].symbol, expectedOrder[i]) << i;
        EXPECT_GT(model.entries[i].cumulative, model.entries[i + 1].cumulative);
    }
}

TEST(QuantumTables, SlotsMatchTheFormat) {
    const uint32_t positionBases[] = {0, 1, 2, 3, 4, 6, 8, 12, 16, 24};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(kQuantumPositionSlot[i].base, positionBases[i]) << i;
    EXPECT_EQ(kQuantumPositionSlot[41].base, 1572864u);
    EXPECT_EQ(kQuantumPositionSlot[41].extraBits, 19);
    EXPECT_EQ(kQuantumPositionSlot[3].extraBits, 0);
    EXPECT_EQ(kQuantumPositionSlot[4].extraBits, 1);
    const uint32_t lengthBases[] = {0,  1,  2,  3,  4,  5,  6,  8,   10,  12,  14,  18,  22, 26,
                                    30, 38, 46, 54, 62, 78, 94, 110, 126, 158, 190, 222, 254};
    for (int i = 0; i < kQuantumLengthSlots; ++i)
        EXPECT_EQ(kQuantumLengthSlot[i].base, lengthBases[i]) << i;
    EXPECT_EQ(kQuantumLengthSlot[25].extraBits, 5);
    EXPECT_EQ(kQuantumLengthSlot[26].extraBits, 0);
    // Each window's slot counts end exactly at min(W, 4096), min(W, 2^18), W.
    for (int bits = kQuantumMinWindowBits; bits <= kQuantumMaxWindowBits; ++bits) {
        const uint32_t window = 1u << bits;
        // The last slot's base plus 2^extraBits is one past its largest value, which equals its
        // largest distance. For slot 41 this is 1572864 + 524288 = 2^21.
        const auto end = [](int slots) {
            return kQuantumPositionSlot[slots - 1].base +
                   (1u << kQuantumPositionSlot[slots - 1].extraBits);
        };
        EXPECT_EQ(end(quantumPositionSlots4(bits)), std::min(window, 4096u)) << bits;
        EXPECT_EQ(end(quantumPositionSlots5(bits)), std::min(window, 1u << 18)) << bits;
        EXPECT_EQ(end(quantumPositionSlots6(bits)), window) << bits;
    }
}

// The reciprocal division must equal the true quotient for every total a
// model can have; a wrong shift or rounding shows first at the largest
// numerators and next to the multiples of the divisor.
TEST(QuantumReciprocal, DividesExactlyByEveryTotal) {
    constexpr uint32_t kMaxValue = (1u << kQuantumScaledBits) - 1;
    for (uint32_t total = 1; total <= kQuantumModelLimit; ++total) {
        const uint32_t top = kMaxValue / total;
        // For each of these quotients, both the smallest and the largest numerator giving it are
        // tested; any that exceed the scaled range are skipped.
        for (uint32_t q : {0u, 1u, top / 3, top / 2, top - 1, top}) {
            for (uint32_t value : {q * total, q * total + total - 1}) {
                if (value > kMaxValue) continue;
                ASSERT_EQ(quantumDivideByTotal(value, total), value / total)
                    << value << " / " << total;
            }
        }
        // The largest scaled value is checked for every total, including totals where top is
        // small.
        ASSERT_EQ(quantumDivideByTotal(kMaxValue, total), kMaxValue / total) << total;
    }
}

} // namespace
