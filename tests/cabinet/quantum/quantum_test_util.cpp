/*
 * Builds the helpers the Quantum tests share: createContext makes a decoder context on the test
 * host, encodeTokens and makePayload produce input, decodeBlocks feeds encoded blocks to one
 * context in order, and expandTokens gives the bytes the decoder must reproduce. Encoder and
 * decoder both carry state from block to block, so blocks are encoded and decoded in the same
 * order by one object each.
 */
#include "quantum_test_util.h"

#include "quantum_test_host.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

int decodeBlocks(void *handle, const std::vector<QuantumBlock> &blocks, std::vector<uint8_t> &out) {
    // One buffer of the largest block size serves every block; count is set to the block's
    // expected size before each call and read back after it.
    std::vector<uint8_t> buffer(kCabBlockMax);
    for (const QuantumBlock &block : blocks) {
        uint32_t count = block.outputSize;
        const int result = QuantumDecompress(handle, block.bytes.data(),
                                             uint32_t(block.bytes.size()), buffer.data(), &count);
        // On failure the output of the earlier blocks stays appended to out.
        if (result != decOk) return result;
        EXPECT_EQ(count, block.outputSize);
        out.insert(out.end(), buffer.begin(), buffer.begin() + count);
    }
    return decOk;
}

void *createContext(int windowBits) {
    uint32_t blockMax = 0, inputSize = 0;
    void *handle = nullptr;
    const QuantumConfig config{windowBits, 0};
    // Failure is recorded with EXPECT, not ASSERT, so the caller decides whether to stop.
    EXPECT_EQ(
        QuantumCreate(&blockMax, &config, testAlloc, testFree, &inputSize, &handle, testFiles()),
        decOk);
    return handle;
}

std::vector<uint8_t> expandTokens(const std::vector<QuantumToken> &tokens) {
    std::vector<uint8_t> out;
    for (const QuantumToken &token : tokens) {
        if (token.length == 0) {
            out.push_back(token.literal);
            continue;
        }
        // Copying one byte at a time lets an overlapping match repeat its own output: "ab" then a
        // match of length 5 at distance 2 gives "ababa". The distance must not exceed the bytes
        // produced so far.
        for (uint32_t i = 0; i < token.length; ++i)
            out.push_back(out[out.size() - token.distance]);
    }
    return out;
}

std::vector<QuantumBlock> encodeTokens(int windowBits, const std::vector<QuantumToken> &tokens,
                                       uint32_t blockSize) {
    // One encoder for all blocks, so its state carries across them as the decoder context's does.
    QuantumEncoder encoder(windowBits);
    std::vector<QuantumBlock> blocks;
    std::vector<QuantumToken> pending;
    uint32_t size = 0;
    for (const QuantumToken &token : tokens) {
        // A token that would overflow the block starts the next one: 5000 literals in a 5000-byte
        // block fill it exactly, and a following match opens block two.
        if (size + token.size() > blockSize) {
            blocks.push_back(encoder.encodeBlock(pending));
            pending.clear();
            size = 0;
        }
        pending.push_back(token);
        size += token.size();
    }
    // The last block is always flushed, so an empty token list still yields one block with no
    // tokens.
    blocks.push_back(encoder.encodeBlock(pending));
    return blocks;
}

const char *payloadName(Payload payload) {
    switch (payload) {
    case Payload::Empty:
        return "empty";
    case Payload::Text:
        return "text";
    case Payload::Random:
        return "random";
    case Payload::Runs:
        return "runs";
    case Payload::Structured:
        return "structured";
    }
    return "?";
}

std::vector<uint8_t> makePayload(Payload payload, size_t size, uint32_t seed) {
    // A fixed seed gives the same bytes on every run.
    std::mt19937 random(seed);
    std::vector<uint8_t> out;
    out.reserve(size);
    static const char *const words[] = {"tensile", "specimen",  "force ", "the ",
                                        "of ",     "crosshead", "strain", "\n",
                                        "yield",   "VRD-",      "0.2% "};
    // Whole units are appended until size is reached, and the resize below trims the last one.
    while (out.size() < size) {
        switch (payload) {
        case Payload::Empty:
            return out;
        case Payload::Text: {
            const std::string word = words[random() % std::size(words)];
            out.insert(out.end(), word.begin(), word.end());
            out.push_back(random() % 5 ? ' ' : ',');
            break;
        }
        case Payload::Random:
            out.push_back(uint8_t(random()));
            break;
        case Payload::Runs:
            out.insert(out.end(), 1 + random() % 300, uint8_t(random() % 3));
            break;
        case Payload::Structured: {
            // Records with counters and far repeats: every selector and
            // slot range gets used.
            const uint32_t value = uint32_t(out.size() / 16);
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(value >> (8 * i)));
            if (random() % 4 == 0 && out.size() > 1000) {
                // from stays below size - 600 and length at most 302, so the copy reads only bytes
                // already present and never its own output.
                const size_t from = random() % (out.size() - 600);
                const size_t length = 3 + random() % 300;
                for (size_t i = 0; i < length; ++i)
                    out.push_back(out[from + i]);
            } else {
                out.push_back(uint8_t(random()));
            }
            break;
        }
        }
    }
    out.resize(size);
    return out;
}
