// The adaptive frequency models of the Quantum coder. A model of n symbols
// keeps n + 1 entries ordered by strictly decreasing cumulative frequency:
// entry 0 holds the total, entry n holds 0, and symbol entry i covers the
// frequencies from cumulative(i + 1) up to cumulative(i). Decoder and encoder
// adapt their models through the same functions, so they stay in step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

constexpr int kQuantumMaxModelSymbols = 64;
// Each coded symbol adds this to its own frequency.
constexpr uint32_t kQuantumModelStep = 8;
// A model whose total passes this limit is rescaled.
constexpr uint32_t kQuantumModelLimit = 3800;
// Halvings between two rebuilds (the first rebuild comes after three).
constexpr int32_t kQuantumRebuildInterval = 50;
constexpr int32_t kQuantumFirstRebuild = 4;

struct QuantumModelEntry {
    uint16_t cumulative; // at most kQuantumModelLimit + kQuantumModelStep
    uint16_t symbol;
};

struct QuantumModel {
    int32_t symbols;
    int32_t rescaleCountdown;
    QuantumModelEntry entries[kQuantumMaxModelSymbols + 1];
};

// Every symbol with frequency 1, in symbol order.
void quantumModelInit(QuantumModel &model, int symbols);

// Records that the symbol at entry `index` was coded: raises its frequency
// and rescales the model when the total passes the limit.
inline void quantumModelAdapt(QuantumModel &model, int index);

// Halves the frequencies, or every kQuantumRebuildInterval-th time turns them
// into single frequencies, sorts the entries by frequency and rebuilds.
void quantumModelRescale(QuantumModel &model);

inline void quantumModelAdapt(QuantumModel &model, int index) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Each entry read as one 32-bit word has its cumulative value in the low
    // half, which never carries into the symbol (it stays below 2^16): plain
    // word additions.
    static_assert(sizeof(QuantumModelEntry) == 4 && offsetof(QuantumModelEntry, cumulative) == 0);
#if defined(__SSE2__)
    // Four entries per step, the step masked off past `index`: the loop runs
    // index / 4 + 1 times with no scalar tail, whose varying length would
    // cost a mispredicted branch per symbol. The last group may reach past
    // `index`, never past entry kQuantumMaxModelSymbols - 1 (index is below
    // it), and leaves those entries unchanged.
    static_assert(kQuantumMaxModelSymbols % 4 == 0);
    const __m128i step = _mm_set1_epi32(kQuantumModelStep);
    const __m128i last = _mm_set1_epi32(index);
    const __m128i four = _mm_set1_epi32(4);
    __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    for (int group = 0; group <= index; group += 4) {
        auto *words = reinterpret_cast<__m128i *>(model.entries + group);
        const __m128i raise = _mm_andnot_si128(_mm_cmpgt_epi32(lane, last), step);
        _mm_storeu_si128(words, _mm_add_epi32(_mm_loadu_si128(words), raise));
        lane = _mm_add_epi32(lane, four);
    }
#else
    for (int i = 0; i <= index; ++i) {
        uint32_t word;
        std::memcpy(&word, &model.entries[i], sizeof word);
        word += kQuantumModelStep;
        std::memcpy(&model.entries[i], &word, sizeof word);
    }
#endif
#else
    for (int i = 0; i <= index; ++i)
        model.entries[i].cumulative += kQuantumModelStep;
#endif
    if (model.entries[0].cumulative > kQuantumModelLimit) quantumModelRescale(model);
}
