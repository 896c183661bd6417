// Test host for the LZX decompressor: allocation callbacks that count, can be
// told to fail, and on request keep freed blocks until reset (so that a check
// on a destroyed context reads live memory), and a driver that feeds an encoded
// stream to the decoder one data block per call.
#pragma once

#include "decompressor.h"
#include "lzx_encoder.h"

#include <cstdint>
#include <vector>

namespace lzxtest {

// Global allocation bookkeeping behind `allocate` and `release`.
struct AllocationLog {
    int allocations = 0;    // successful allocations since reset()
    int frees = 0;          // frees since reset()
    int failAt = -1;        // this allocation number (0-based) fails
    bool holdFreed = false; // keep freed blocks until reset()
    static AllocationLog &get();
    void reset();
};

void *allocate(uint32_t size);
void release(void *memory);

// A live LZX decompressor for a window of 2^windowBits bytes; destroys it.
class Decoder {
public:
    explicit Decoder(int windowBits, uint32_t blockMax = kCabBlockMax);
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    void *handle() const { return handle_; }
    // One call: the result code; `output` receives the produced bytes.
    int decode(const std::vector<uint8_t> &input, uint32_t count, std::vector<uint8_t> &output);

private:
    void *handle_ = nullptr;
};

struct DecodeOutcome {
    int result = decOk;          // the first non-zero result, or 0
    size_t failedBlock = 0;      // its data block
    std::vector<uint8_t> output; // everything produced up to there
};

// Decodes every data block of `encoded` in order.
DecodeOutcome decodeAll(Decoder &decoder, const lzxenc::Encoded &encoded);
DecodeOutcome decodeAll(const lzxenc::Encoded &encoded, int windowBits);

// Literal tokens for every byte of `bytes`.
std::vector<lzxenc::Token> literals(const std::vector<uint8_t> &bytes);

// Deterministic test bytes: text-like (compressible), or noise.
std::vector<uint8_t> textBytes(size_t size, uint32_t seed = 1);
std::vector<uint8_t> noiseBytes(size_t size, uint32_t seed = 1);

} // namespace lzxtest
