// Spill mode: the window paged through the host's "*" file when the window
// itself cannot be allocated.
#include "quantum_encoder.h"
#include "quantum_test_host.h"
#include "quantum_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Creates a context whose window allocation fails, with `pages` page
// buffers available (negative: as many as wanted).
void *createSpilling(int bits, int pages) {
    testHeap().refuseFrom = 1u << bits;
    testHeap().pageBudget = pages;
    return createContext(bits);
}

TEST(QuantumSpill, AsksTheHostForTheStarFile) {
    TestHostScope host;
    void *handle = createSpilling(16, -1);
    ASSERT_NE(handle, nullptr);
    const TestSpillFile &file = testSpillFile();
    EXPECT_EQ(file.opens, 1);
    EXPECT_EQ(file.openedName, std::string("*\0\0\0\1\0", 6)); // W = 65536 little-endian
    EXPECT_EQ(file.openFlags, 0x8102);
    EXPECT_EQ(file.openMode, 0x180);
    EXPECT_EQ(QuantumDestroy(handle), decOk);
    EXPECT_EQ(file.closes, 1);
    EXPECT_EQ(testHeap().live, 0u);
}

// A host with the typed call is asked through it, with the window size, and
// not through open("*").
TEST(QuantumSpill, AsksATypedHostThroughItsOwnCall) {
    TestHostScope host;
    testHeap().refuseFrom = 1u << 16;
    testHeap().pageBudget = 4;
    static uint32_t askedFor;
    askedFor = 0;
    static DecompressorFiles typed;
    typed = *testFiles();
    typed.openScratch = [](uint32_t windowSize) {
        askedFor = windowSize;
        return testFiles()->open("scratch", 0, 0);
    };
    uint32_t blockMax = 32768, inputSize = 0;
    QuantumConfig config{16, 1};
    void *handle = nullptr;
    ASSERT_EQ(QuantumCreate(&blockMax, &config, testAlloc, testFree, &inputSize, &handle, &typed),
              decOk);
    EXPECT_EQ(askedFor, 65536u);
    EXPECT_EQ(testSpillFile().opens, 1);
    EXPECT_EQ(testSpillFile().openedName, std::string("scratc")) << "not the name \"*\"";
    const std::vector<uint8_t> data = makePayload(Payload::Structured, 200000, 16);
    std::vector<uint8_t> out;
    ASSERT_EQ(decodeBlocks(handle, quantumCompress(data, 16), out), decOk);
    EXPECT_TRUE(out == data);
    EXPECT_GT(testSpillFile().writes, 0);
    EXPECT_EQ(QuantumDestroy(handle), decOk);
    EXPECT_EQ(testSpillFile().closes, 1);
}

TEST(QuantumSpill, RoundTripsThroughAPageCache) {
    struct Case {
        int bits;
        int pages; // page buffers the heap grants
        Payload payload;
        size_t size;
    };
    const Case cases[] = {
        {14, -1, Payload::Structured, 100000}, // every page cached
        {16, 3, Payload::Structured, 300000},  // the fewest buffers spill mode takes
        {16, 5, Payload::Text, 200000},        {17, 4, Payload::Runs, 300000},
        {18, 8, Payload::Structured, 600000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "window 2^" << c.bits << ", " << c.pages << " pages, "
                                        << payloadName(c.payload));
        TestHostScope host;
        const std::vector<uint8_t> data = makePayload(c.payload, c.size, uint32_t(c.bits));
        void *handle = createSpilling(c.bits, c.pages);
        ASSERT_NE(handle, nullptr);
        std::vector<uint8_t> out;
        ASSERT_EQ(decodeBlocks(handle, quantumCompress(data, c.bits), out), decOk);
        EXPECT_TRUE(out == data);
        if (c.pages > 0) {
            EXPECT_GT(testSpillFile().writes, 0);
            EXPECT_GT(testSpillFile().reads, 0);
        }
        // A second folder after reset starts over on a fresh page cache.
        ASSERT_EQ(QuantumReset(handle), decOk);
        const std::vector<uint8_t> second = makePayload(Payload::Text, 70000, 99);
        out.clear();
        ASSERT_EQ(decodeBlocks(handle, quantumCompress(second, c.bits), out), decOk);
        EXPECT_TRUE(out == second);
        EXPECT_EQ(QuantumDestroy(handle), decOk);
        EXPECT_EQ(testHeap().live, 0u);
        EXPECT_EQ(testSpillFile().closes, 1);
    }
}

TEST(QuantumSpill, MatchesAcrossPageEdgesWithThreeBuffers) {
    // Matches whose source crosses a page edge just before the destination
    // does, from pages far enough back to be evicted: the two source pages
    // push the write page to the back of a three-buffer cache.
    TestHostScope host;
    const int bits = 15;
    std::vector<QuantumToken> tokens;
    for (uint32_t i = 0; i < 3 * 4096 + 4000; ++i)
        tokens.push_back(QuantumToken::byte(uint8_t(i * 7 + i / 4096)));
    for (uint32_t round = 0; round < 200; ++round)
        tokens.push_back(QuantumToken::match(259, 3 * 4096 - 40 - round % 13));
    void *handle = createSpilling(bits, 3);
    std::vector<uint8_t> out;
    ASSERT_EQ(decodeBlocks(handle, encodeTokens(bits, tokens), out), decOk);
    EXPECT_TRUE(out == expandTokens(tokens));
    QuantumDestroy(handle);
}

TEST(QuantumSpill, FileFailuresFailTheBlock) {
    struct Case {
        const char *name;
        int failWritesAfter, failReadsAfter;
    };
    const Case cases[] = {
        {"write fails", 2, -1},
        {"read fails", -1, 0},
    };
    const std::vector<uint8_t> data = makePayload(Payload::Structured, 200000, 8);
    const auto blocks = quantumCompress(data, 16);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestHostScope host;
        void *handle = createSpilling(16, 3);
        testSpillFile().failWritesAfter = c.failWritesAfter;
        testSpillFile().failReadsAfter = c.failReadsAfter;
        std::vector<uint8_t> out;
        EXPECT_EQ(decodeBlocks(handle, blocks, out), decDataError);
        // Later calls fail cleanly too, never writing outside their pages.
        for (const QuantumBlock &block : blocks) {
            std::vector<uint8_t> buffer(kCabBlockMax);
            uint32_t count = block.outputSize;
            QuantumDecompress(handle, block.bytes.data(), uint32_t(block.bytes.size()),
                              buffer.data(), &count);
        }
        EXPECT_EQ(QuantumDestroy(handle), decOk);
        EXPECT_EQ(testHeap().live, 0u);
    }
}

TEST(QuantumSpill, ReadingANeverWrittenPageFails) {
    // In spill mode the window before the folder's first byte does not
    // exist: a match reaching there is a data error.
    TestHostScope host;
    const std::vector<QuantumToken> tokens = {QuantumToken::byte('x'),
                                              QuantumToken::match(5, 20000)};
    void *handle = createSpilling(16, -1);
    std::vector<uint8_t> out;
    EXPECT_EQ(decodeBlocks(handle, encodeTokens(16, tokens), out), decDataError);
    QuantumDestroy(handle);
}

} // namespace
