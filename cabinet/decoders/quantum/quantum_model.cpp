#include "quantum_model.h"

#include <utility>

void quantumModelInit(QuantumModel &model, int symbols) {
    model.symbols = symbols;
    model.rescaleCountdown = kQuantumFirstRebuild;
    for (int i = 0; i <= symbols; ++i)
        model.entries[i] = {static_cast<uint16_t>(symbols - i), static_cast<uint16_t>(i)};
}

void quantumModelRescale(QuantumModel &model) {
    QuantumModelEntry *entry = model.entries;
    const int n = model.symbols;
    if (--model.rescaleCountdown != 0) {
        // Halve the cumulative values, keeping them strictly decreasing so
        // that no symbol loses its whole share.
        for (int i = n - 1; i >= 0; --i) {
            entry[i].cumulative >>= 1;
            if (entry[i].cumulative <= entry[i + 1].cumulative)
                entry[i].cumulative = static_cast<uint16_t>(entry[i + 1].cumulative + 1);
        }
        return;
    }
    model.rescaleCountdown = kQuantumRebuildInterval;
    // Cumulative to halved single frequencies (each at least 1); entry i + 1
    // still holds its cumulative value when entry i is converted.
    for (int i = 0; i < n; ++i)
        entry[i].cumulative =
            static_cast<uint16_t>((entry[i].cumulative - entry[i + 1].cumulative + 1) >> 1);
    // Exchange sort: most frequent symbols first, so that the linear symbol
    // search finds them early.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (entry[j].cumulative > entry[i].cumulative) std::swap(entry[i], entry[j]);
    for (int i = n - 1; i >= 0; --i)
        entry[i].cumulative = static_cast<uint16_t>(entry[i].cumulative + entry[i + 1].cumulative);
}
