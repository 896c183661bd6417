// The arithmetic encoder that the Quantum decoder inverts, with raw extra
// bits placed where the decoder will read them.
//
// The decoder holds 16 code bits ahead of the interval and reads raw bits
// from the same bit stream, so a raw bit belongs at the stream position the
// decoder has reached, which lies ahead of the code bits the encoder has
// resolved. The encoder therefore records the decoder's sequence of reads
// (runs of renormalising shifts and raw values) and lays out the stream when
// the block is finished.
#pragma once

#include "quantum/quantum_model.h"

#include <cstdint>
#include <vector>

// A growing string of bits, most significant first, packed into bytes.
class QuantumBitString {
public:
    void clear();
    // Appends the low `count` bits of `value` (count 0 to 32).
    void append(uint32_t value, int count);
    // Appends `count` copies of `bit`.
    void appendRun(int bit, uint32_t count);
    // Pads the last byte with zeros and returns the bytes.
    std::vector<uint8_t> &finish();
    // `count` bits (0 to 32) from bit `offset`; valid after finish().
    uint32_t extract(uint64_t offset, int count) const;
    uint64_t size() const { return size_; }

private:
    std::vector<uint8_t> bytes_; // whole bytes appended so far
    uint64_t pending_ = 0;       // bits not yet in `bytes_`, left-aligned
    int pendingCount_ = 0;       // below 8 between calls
    uint64_t size_ = 0;          // bits appended
};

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
    // One run of decoder reads after its first 16 code bits: `count` code
    // bits, or the `count` raw bits of `value`.
    struct Read {
        bool raw;
        uint8_t count;
        uint32_t value;
    };

    uint16_t low_ = 0;
    uint16_t high_ = 0xFFFF;
    uint32_t underflow_ = 0; // underflow bits awaiting the next resolved bit
    QuantumBitString code_;  // resolved code bits, in order
    std::vector<Read> reads_;
};
