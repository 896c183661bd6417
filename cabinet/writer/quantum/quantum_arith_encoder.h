// The arithmetic encoder that the Quantum decoder inverts, with raw extra
// bits placed where the decoder will read them.
//
// The decoder holds 16 code bits ahead of the interval and reads raw bits
// from the same bit stream, so a raw bit belongs at the stream position the
// decoder has reached, which lies ahead of the code bits the encoder has
// resolved. The encoder therefore records the decoder's sequence of reads
// (one per renormalising shift, one per raw bit) and lays out the stream
// when the block is finished.
#pragma once

#include "quantum/quantum_model.h"

#include <cstdint>
#include <vector>

class QuantumArithmeticEncoder {
public:
    QuantumArithmeticEncoder() { start(); }

    // Starts a new data block (the decoder restarts its registers per block).
    void start();

    // Codes `symbol` with `model` and adapts the model as the decoder will.
    void encode(QuantumModel &model, int symbol);

    // Appends `count` raw bits of `value`, most significant first.
    void raw(uint32_t value, int count);

    // Flushes the interval with exactly the 16 bits the decoder still reads
    // and returns the block's bytes (the last byte padded with zeros).
    std::vector<uint8_t> finish();

private:
    void codeBit(int bit);

    uint16_t low_ = 0;
    uint16_t high_ = 0xFFFF;
    uint32_t pending_ = 0;      // underflow bits awaiting the next resolved bit
    std::vector<uint8_t> code_; // resolved code bits, in order
    std::vector<int8_t> reads_; // decoder reads after the first 16: -1 code, else raw bit
};
