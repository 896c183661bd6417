// Round trips through the decompressor interface: folders compressed by the
// test encoder must decode to the original bytes.
#include "quantum_encoder.h"
#include "quantum_test_host.h"
#include "quantum_test_util.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct RoundTripCase {
    Payload payload;
    size_t size;
    int windowBits;
};

std::string caseName(const RoundTripCase &c) {
    return std::string(payloadName(c.payload)) + " " + std::to_string(c.size) +
           " bytes, window 2^" + std::to_string(c.windowBits);
}

TEST(QuantumRoundTrip, PayloadsAndWindows) {
    const RoundTripCase cases[] = {
        {Payload::Empty, 0, 10},           {Payload::Text, 1, 10},
        {Payload::Text, 200000, 10}, // far longer than the window
        {Payload::Structured, 150000, 12}, {Payload::Runs, 120000, 15},
        {Payload::Random, 70000, 16}, // literals only: many model rebuilds
        {Payload::Structured, 400000, 17}, {Payload::Text, 300000, 21},
        {Payload::Structured, 300000, 21},
    };
    for (const RoundTripCase &c : cases) {
        SCOPED_TRACE(caseName(c));
        TestHostScope host;
        const std::vector<uint8_t> data = makePayload(c.payload, c.size);
        void *handle = createContext(c.windowBits);
        ASSERT_NE(handle, nullptr);
        std::vector<uint8_t> out;
        ASSERT_EQ(decodeBlocks(handle, quantumCompress(data, c.windowBits), out), decOk);
        EXPECT_TRUE(out == data);
        EXPECT_EQ(QuantumDestroy(handle), decOk);
        EXPECT_EQ(testHeap().live, 0u);
    }
}

TEST(QuantumRoundTrip, ParserUsesEverySelector) {
    // The structured payload must exercise all selectors, or the round trip
    // above proves less than it seems.
    const std::vector<uint8_t> data = makePayload(Payload::Structured, 300000);
    bool literalQuarter[4] = {}, length3 = false, length4 = false, longer = false;
    for (const auto &block : quantumParse(data, 17)) {
        for (const QuantumToken &token : block) {
            if (token.length == 0) literalQuarter[token.literal >> 6] = true;
            length3 |= token.length == 3;
            length4 |= token.length == 4;
            longer |= token.length >= 5;
        }
    }
    EXPECT_TRUE(literalQuarter[0] && literalQuarter[1] && literalQuarter[2] && literalQuarter[3]);
    EXPECT_TRUE(length3 && length4 && longer);
}

// Every match length from 3 to 259, at distances spread over the whole
// window up to W itself, after a history of W literal bytes.
TEST(QuantumRoundTrip, EveryLengthAndDistancesUpToTheWindow) {
    for (int bits : {10, 13, 16, 21}) {
        SCOPED_TRACE(bits);
        TestHostScope host;
        const uint32_t window = 1u << bits;
        std::mt19937 random(bits);
        std::vector<QuantumToken> tokens;
        for (uint32_t i = 0; i < window; ++i)
            tokens.push_back(QuantumToken::byte(uint8_t(random())));
        for (uint32_t length = 3; length <= 259; ++length) {
            uint32_t distance = 1 + random() % window;
            if (length == 3) distance = std::min(window, 4096u);
            if (length == 4) distance = std::min(window, 1u << 18);
            if (length == 259) distance = window;
            tokens.push_back(QuantumToken::match(length, distance));
            tokens.push_back(QuantumToken::match(length, 1 + random() % 8));
            tokens.push_back(QuantumToken::byte(uint8_t(length)));
        }
        tokens.push_back(QuantumToken::match(100, window)); // distance W once more
        void *handle = createContext(bits);
        std::vector<uint8_t> out;
        ASSERT_EQ(decodeBlocks(handle, encodeTokens(bits, tokens), out), decOk);
        EXPECT_TRUE(out == expandTokens(tokens));
        QuantumDestroy(handle);
    }
}

// A match at the start of a block whose source lies partly in the previous
// block, or wraps round the end of the window, or both: the decoder reads
// earlier blocks from the window and this block from its output.
TEST(QuantumRoundTrip, MatchesAcrossTheBlockStartAndTheWindowEnd) {
    struct Case {
        const char *name;
        int bits;
        uint32_t firstBlock; // literals, one full block
        uint32_t length, distance;
    };
    const Case cases[] = {
        {"into the block, overlapping", 12, 5000, 40, 10},
        {"into the block, distance of a chunk", 12, 5000, 40, 20},
        {"round the window end", 10, 2000, 100, 1000},
        {"round the window end and into the block", 10, 2044, 40, 10},
        {"the whole window back", 10, 3000, 259, 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestHostScope host;
        std::mt19937 random(c.bits);
        std::vector<QuantumToken> tokens;
        for (uint32_t i = 0; i < c.firstBlock; ++i)
            tokens.push_back(QuantumToken::byte(uint8_t(random())));
        tokens.push_back(QuantumToken::match(c.length, c.distance));
        tokens.push_back(QuantumToken::byte(1));
        tokens.push_back(QuantumToken::match(c.length, c.length + 1));
        void *handle = createContext(c.bits);
        std::vector<uint8_t> out;
        ASSERT_EQ(decodeBlocks(handle, encodeTokens(c.bits, tokens, c.firstBlock), out), decOk);
        EXPECT_TRUE(out == expandTokens(tokens));
        QuantumDestroy(handle);
    }
}

TEST(QuantumRoundTrip, SmallBlocksAndBlockMaximum) {
    // Blocks smaller than 32 KB, decoded by a context whose block maximum
    // fits them exactly.
    TestHostScope host;
    const std::vector<uint8_t> data = makePayload(Payload::Text, 50000, 7);
    uint32_t blockMax = 1000, inputSize = 0;
    void *handle = nullptr;
    const QuantumConfig config{12, 0};
    ASSERT_EQ(
        QuantumCreate(&blockMax, &config, testAlloc, testFree, &inputSize, &handle, testFiles()),
        decOk);
    std::vector<uint8_t> out;
    ASSERT_EQ(decodeBlocks(handle, quantumCompress(data, 12, 1000), out), decOk);
    EXPECT_TRUE(out == data);
    QuantumDestroy(handle);
}

TEST(QuantumRoundTrip, ResetStartsAnIndependentFolder) {
    TestHostScope host;
    const std::vector<uint8_t> first = makePayload(Payload::Text, 90000, 1);
    const std::vector<uint8_t> second = makePayload(Payload::Structured, 90000, 2);
    void *handle = createContext(15);
    std::vector<uint8_t> out;
    ASSERT_EQ(decodeBlocks(handle, quantumCompress(first, 15), out), decOk);
    ASSERT_EQ(QuantumReset(handle), decOk);
    out.clear();
    ASSERT_EQ(decodeBlocks(handle, quantumCompress(second, 15), out), decOk);
    EXPECT_TRUE(out == second);
    QuantumDestroy(handle);
}

TEST(QuantumRoundTrip, MatchBeforeTheFolderStartFails) {
    // The window still holds the previous folder after a reset; a match
    // reaching before the new folder's first byte must not copy it.
    struct Case {
        const char *name;
        bool afterAnotherFolder;
        std::vector<QuantumToken> tokens;
        int result;
    };
    const auto x = QuantumToken::byte('x');
    const Case cases[] = {
        {"one byte too far", false, {x, x, QuantumToken::match(3, 3)}, decDataError},
        {"back to the first byte", false, {x, x, QuantumToken::match(3, 2)}, decOk},
        {"into the previous folder", true, {x, x, QuantumToken::match(20, 500)}, decDataError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestHostScope host;
        void *handle = createContext(15);
        std::vector<uint8_t> out;
        if (c.afterAnotherFolder) {
            const std::vector<uint8_t> previous = makePayload(Payload::Text, 5000, 3);
            ASSERT_EQ(decodeBlocks(handle, quantumCompress(previous, 15), out), decOk);
            ASSERT_EQ(QuantumReset(handle), decOk);
            out.clear();
        }
        EXPECT_EQ(decodeBlocks(handle, encodeTokens(15, c.tokens), out), c.result);
        if (c.result == decOk) {
            EXPECT_TRUE(out == expandTokens(c.tokens));
        }
        QuantumDestroy(handle);
    }
}

TEST(QuantumRoundTrip, InterleavedContextsKeepTheirOwnState) {
    // Two folders decoded block by block in alternation: each context must
    // keep its own window and models.
    TestHostScope host;
    const std::vector<uint8_t> dataA = makePayload(Payload::Text, 120000, 3);
    const std::vector<uint8_t> dataB = makePayload(Payload::Structured, 120000, 4);
    const auto blocksA = quantumCompress(dataA, 16);
    const auto blocksB = quantumCompress(dataB, 14);
    void *a = createContext(16);
    void *b = createContext(14);
    std::vector<uint8_t> outA, outB;
    for (size_t i = 0; i < std::max(blocksA.size(), blocksB.size()); ++i) {
        if (i < blocksA.size()) {
            ASSERT_EQ(decodeBlocks(a, {blocksA[i]}, outA), decOk);
        }
        if (i < blocksB.size()) {
            ASSERT_EQ(decodeBlocks(b, {blocksB[i]}, outB), decOk);
        }
    }
    EXPECT_TRUE(outA == dataA);
    EXPECT_TRUE(outB == dataB);
    QuantumDestroy(a);
    QuantumDestroy(b);
    EXPECT_EQ(testHeap().live, 0u);
}

} // namespace
