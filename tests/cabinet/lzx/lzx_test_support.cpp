/*
 * Supplies the helpers the LZX tests share: a counting allocator that can fail one chosen
 * allocation and can hold freed blocks until a reset, a Decoder wrapper that owns one decompressor
 * handle, loops that feed an encoded stream to it one data block per call, and seeded generators
 * of word text and noise. AllocationLog is a single static instance that every allocate and
 * release call updates, so tests reset it before and after they use it. decodeAll stops at the
 * first failing block and records its index.
 */
#include "lzx_test_support.h"

#include <cstdlib>
#include <string>

namespace lzxtest {
namespace {

// Blocks released while holdFreed is set wait here, still allocated, until AllocationLog::reset
// frees them.
std::vector<void *> &heldBlocks() {
    static std::vector<void *> blocks;
    return blocks;
}

} // namespace

AllocationLog &AllocationLog::get() {
    static AllocationLog log;
    return log;
}

void AllocationLog::reset() {
    allocations = frees = 0;
    failAt = -1;
    holdFreed = false;
    for (void *block : heldBlocks())
        std::free(block);
    heldBlocks().clear();
}

void *allocate(uint32_t size) {
    AllocationLog &log = AllocationLog::get();
    // failAt is compared with the count of successful allocations, and a failure neither counts
    // nor stays armed. With failAt 1, the first call succeeds and makes the count 1, the second
    // returns null, and any later call succeeds again.
    if (log.failAt == log.allocations) {
        log.failAt = -1;
        return nullptr;
    }
    ++log.allocations;
    // A zero size is raised to 1 because malloc(0) may return null, which the caller would take
    // for running out of memory.
    return std::malloc(size ? size : 1);
}

void release(void *memory) {
    AllocationLog &log = AllocationLog::get();
    ++log.frees;
    // A held block counts as freed, but its memory stays valid, so a handle destroyed under
    // holdFreed can still be read.
    if (log.holdFreed)
        heldBlocks().push_back(memory);
    else
        std::free(memory);
}

Decoder::Decoder(int windowBits, uint32_t blockMax) {
    LzxConfig config{1 << windowBits};
    uint32_t inputSize = 0;
    // The result of LzxCreate is not checked here; the destructor calls LzxDestroy only if handle_
    // is non-null.
    LzxCreate(&blockMax, &config, allocate, release, &inputSize, &handle_, nullptr);
}

Decoder::~Decoder() {
    if (handle_) LzxDestroy(handle_);
}

int Decoder::decode(const std::vector<uint8_t> &input, uint32_t count,
                    std::vector<uint8_t> &output) {
    // produced goes in as the requested count and comes back as the count written; after a failure
    // the output is left empty.
    output.assign(count, 0);
    uint32_t produced = count;
    const int result = LzxDecompress(handle_, input.data(), static_cast<uint32_t>(input.size()),
                                     output.data(), &produced);
    output.resize(result == decOk ? produced : 0);
    return result;
}

DecodeOutcome decodeAll(Decoder &decoder, const lzxenc::Encoded &encoded) {
    DecodeOutcome outcome;
    std::vector<uint8_t> piece;
    for (size_t i = 0; i < encoded.blocks.size(); ++i) {
        const int result = decoder.decode(encoded.blocks[i], encoded.outputSizes[i], piece);
        // Output from the blocks before the failing one is kept, and failedBlock names the block
        // that failed.
        if (result != decOk) {
            outcome.result = result;
            outcome.failedBlock = i;
            break;
        }
        outcome.output.insert(outcome.output.end(), piece.begin(), piece.end());
    }
    return outcome;
}

DecodeOutcome decodeAll(const lzxenc::Encoded &encoded, int windowBits) {
    Decoder decoder(windowBits);
    return decodeAll(decoder, encoded);
}

std::vector<lzxenc::Token> literals(const std::vector<uint8_t> &bytes) {
    std::vector<lzxenc::Token> tokens;
    for (uint8_t b : bytes)
        tokens.push_back(lzxenc::Token::literal(b));
    return tokens;
}

namespace {
uint32_t nextRandom(uint32_t &state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}
} // namespace

std::vector<uint8_t> textBytes(size_t size, uint32_t seed) {
    static const char *const words[] = {"load ",    "cell ",  "specimen ", "force ", "the ",
                                        "tensile ", "yield ", "strain ",   "of ",    "steel\n"};
    std::vector<uint8_t> out;
    // The seed is mixed before xorshift starts, so seed 0 gives state 1 rather than the zero
    // state, which xorshift never leaves.
    uint32_t state = seed * 2654435761u + 1;
    while (out.size() < size) {
        const std::string word = words[nextRandom(state) % 10];
        out.insert(out.end(), word.begin(), word.end());
    }
    // The word loop can overshoot, so the last word is cut to make the output exactly size bytes
    // long.
    out.resize(size);
    return out;
}

std::vector<uint8_t> noiseBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> out(size);
    uint32_t state = seed * 2246822519u + 7;
    for (auto &b : out)
        b = static_cast<uint8_t>(nextRandom(state) >> 11);
    return out;
}

} // namespace lzxtest
