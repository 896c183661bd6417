// The Quantum decompressor context: the host's callbacks and the whole
// decoder state. Every context carries its own state, so several contexts
// can decode side by side.
#pragma once

#include "decompressor.h"
#include "quantum_model.h"
#include "quantum_spill.h"

#include <cstdint>

struct QuantumModels {
    QuantumModel selector;
    QuantumModel literal[4];
    QuantumModel length;
    QuantumModel position4;
    QuantumModel position5;
    QuantumModel position6;
};

struct QuantumContext {
    uint32_t signature; // kQuantumSignature while alive, 0 after destroy
    CabAllocFn alloc;
    CabFreeFn free;
    DecompressorFiles files;
    uint32_t blockMax;

    int32_t windowBits;
    uint32_t windowSize;
    uint32_t windowMask;
    uint8_t *window;    // memory mode; nullptr in spill mode
    QuantumSpill spill; // spill mode (file -1 in memory mode)
    // Bytes since create or reset (a folder holds less than 2^31); the write
    // position is this mod W, and no match may reach back further.
    uint32_t outputCounter;
    QuantumModels models;
};

// All models back to their initial state.
void quantumInitModels(QuantumModels &models, int windowBits);

// Decodes one data block of exactly `outputCount` bytes into `output`,
// continuing the window and models; false when the block cannot be decoded
// (input exhausted, a match longer than the remaining output, or a spill
// failure).
bool quantumDecodeBlock(QuantumContext &context, const uint8_t *input, uint32_t inputCount,
                        uint8_t *output, uint32_t outputCount);
