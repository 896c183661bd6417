// Quantum compressor of the cabinet writer: turns tokens (literals and
// matches) into data blocks that the decoder must reproduce, and compresses
// whole folders with lazy hash-chain parsing (quantumCompress). Tests also
// code hand-made tokens through QuantumEncoder.
#pragma once

#include "quantum/quantum_context.h"
#include "quantum_arith_encoder.h"

#include <cstdint>
#include <span>
#include <vector>

struct QuantumToken {
    uint32_t length;   // 0 for a literal, else 3 to 259
    uint32_t distance; // 1 to W for a match
    uint8_t literal;

    static QuantumToken byte(uint8_t value) { return {0, 0, value}; }
    static QuantumToken match(uint32_t length, uint32_t distance) { return {length, distance, 0}; }
    uint32_t size() const { return length ? length : 1; }
};

struct QuantumBlock {
    std::vector<uint8_t> bytes; // compressed
    uint32_t outputSize;        // bytes the block yields
};

// A length-3 match needs a distance of at most min(W, 4096), a length-4 match
// at most min(W, 2^18); longer matches reach the whole window.
bool quantumMatchCodable(int windowBits, uint32_t length, uint32_t distance);

class QuantumEncoder {
public:
    explicit QuantumEncoder(int windowBits);

    // Codes one data block; models carry over from the previous block as in
    // the decoder. Throws std::invalid_argument for a token that cannot be
    // coded.
    QuantumBlock encodeBlock(std::span<const QuantumToken> tokens);

    // A new folder: models back to their initial state.
    void reset();

private:
    void encodeMatch(const QuantumToken &token);

    int windowBits_;
    QuantumModels models_; // the decoder's set of models
    QuantumArithmeticEncoder coder_;
};

// Splits `data` into data blocks of `blockSize` bytes (the last may be
// shorter) and parses each into tokens; matches never cross a block's end
// and reach back at most W bytes within the data.
std::vector<std::vector<QuantumToken>> quantumParse(std::span<const uint8_t> data, int windowBits,
                                                    uint32_t blockSize = 32768);

// Parses and encodes a whole folder.
std::vector<QuantumBlock> quantumCompress(std::span<const uint8_t> data, int windowBits,
                                          uint32_t blockSize = 32768);
