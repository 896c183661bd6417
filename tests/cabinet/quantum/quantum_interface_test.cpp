// Create, decompress, reset and destroy: configuration, sizes, handles,
// memory, and blocks that must fail.
#include "quantum_encoder.h"
#include "quantum_test_host.h"
#include "quantum_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(QuantumInterface, WindowBitsAndBlockMaximum) {
    struct Case {
        int bits;
        uint32_t blockMax;
        bool query;
        int result;
        uint32_t expectBlockMax, expectInputSize;
    };
    const Case cases[] = {
        {9, 32768, true, decBadConfig, 32768, 0},  {22, 32768, true, decBadConfig, 32768, 0},
        {9, 32768, false, decBadConfig, 32768, 0}, {22, 32768, false, decBadConfig, 32768, 0},
        {10, 0, true, decOk, 32768, 43008},        {21, 40000, true, decOk, 32768, 43008},
        {10, 0, false, decOk, 32768, 43008},       {21, 40000, false, decOk, 32768, 43008},
        {15, 1000, false, decOk, 1000, 11240},     {15, 32768, true, decOk, 32768, 43008},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " " << c.blockMax << " " << c.query);
        TestHostScope host;
        uint32_t blockMax = c.blockMax, inputSize = 0;
        void *handle = reinterpret_cast<void *>(1);
        const QuantumConfig config{c.bits, 7};
        EXPECT_EQ(QuantumCreate(&blockMax, &config, testAlloc, testFree, &inputSize,
                                c.query ? nullptr : &handle, testFiles()),
                  c.result);
        EXPECT_EQ(blockMax, c.expectBlockMax);
        EXPECT_EQ(inputSize, c.expectInputSize);
        if (c.query || c.result != decOk) {
            EXPECT_EQ(testHeap().succeeded, 0u); // nothing allocated
            continue;
        }
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(*static_cast<uint32_t *>(handle), kQuantumSignature);
        EXPECT_EQ(QuantumDestroy(handle), decOk);
        EXPECT_EQ(testHeap().live, 0u);
    }
}

TEST(QuantumInterface, HandlesThatAreNotLiveContexts) {
    TestHostScope host;
    void *handle = createContext(10);
    ASSERT_EQ(QuantumDestroy(handle), decOk);
    EXPECT_EQ(*static_cast<uint32_t *>(handle),
              0u); // signature cleared (memory kept by the test heap)
    uint32_t mszipLike[64] = {kMszipSignature};
    uint8_t input[4] = {}, output[16];
    for (void *bad : {handle, static_cast<void *>(mszipLike), static_cast<void *>(nullptr)}) {
        uint32_t count = 1;
        EXPECT_EQ(QuantumDecompress(bad, input, 4, output, &count), decBadContext);
        EXPECT_EQ(QuantumReset(bad), decBadContext);
        EXPECT_EQ(QuantumDestroy(bad), decBadContext);
    }
}

TEST(QuantumInterface, OversizedRequestLeavesTheStateAlone) {
    TestHostScope host;
    const std::vector<uint8_t> data = makePayload(Payload::Text, 3000);
    const auto blocks = quantumCompress(data, 10, 1000);
    uint32_t blockMax = 1000, inputSize = 0;
    void *handle = nullptr;
    const QuantumConfig config{10, 0};
    ASSERT_EQ(
        QuantumCreate(&blockMax, &config, testAlloc, testFree, &inputSize, &handle, testFiles()),
        decOk);
    std::vector<uint8_t> out;
    ASSERT_EQ(decodeBlocks(handle, {blocks[0]}, out), decOk);
    std::vector<uint8_t> buffer(kCabBlockMax);
    uint32_t count = 1001;
    EXPECT_EQ(QuantumDecompress(handle, blocks[1].bytes.data(), uint32_t(blocks[1].bytes.size()),
                                buffer.data(), &count),
              decTooLarge);
    ASSERT_EQ(decodeBlocks(handle, {blocks[1], blocks[2]}, out), decOk);
    EXPECT_TRUE(out == data);
    QuantumDestroy(handle);
}

TEST(QuantumInterface, OutOfMemoryLeavesNothingAllocated) {
    struct Case {
        const char *name;
        int allocationsLeft;
        uint32_t refuseFrom;
        int pageBudget;
        bool spillAvailable;
        int bits;
    };
    const Case cases[] = {
        {"no context", 0, UINT32_MAX, -1, true, 16},
        {"no window, no spill file", -1, 1u << 16, -1, false, 16},
        {"no window, only two page buffers", -1, 1u << 16, 2, true, 16},
        {"no window, no page table", 1, 1u << 16, -1, true, 16},
        {"small window is never paged", -1, 1u << 13, -1, true, 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestHostScope host;
        testHeap().allocationsLeft = c.allocationsLeft;
        testHeap().refuseFrom = c.refuseFrom;
        testHeap().pageBudget = c.pageBudget;
        testSpillFile().available = c.spillAvailable;
        uint32_t blockMax = 0, inputSize = 0;
        void *handle = reinterpret_cast<void *>(1);
        const QuantumConfig config{c.bits, 0};
        EXPECT_EQ(QuantumCreate(&blockMax, &config, testAlloc, testFree, &inputSize, &handle,
                                testFiles()),
                  decOutOfMemory);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(testHeap().live, 0u);
        EXPECT_EQ(testSpillFile().opens, testSpillFile().closes);
    }
}

TEST(QuantumInterface, StreamOfZeroBitsDecodesByHand) {
    // Worked by hand from fresh models, window 2^10: with code 0 every
    // symbol is the last entry. Selector 6 (2 shifts), length slot 26 =
    // length 259 (5 shifts), position slot 19 = base 768 with 8 raw bits
    // (4 shifts): a match of 259 at distance 769, after 16 + 2 + 5 + 4 + 8 =
    // 35 bits. With `history` the folder is taken to have produced that many
    // bytes already (the zeros of the fresh window); without, the match
    // reaches before the folder's first byte.
    struct Case {
        size_t inputBytes;
        uint32_t count;
        uint32_t history;
        int result;
    };
    const Case cases[] = {
        {5, 259, 1000, decOk},
        {4, 259, 1000, decDataError}, // the 8 raw bits run past the end
        {5, 258, 1000, decDataError}, // the match overruns the block
        {64, 259, 1000, decOk},       // trailing input is ignored
        {5, 259, 769, decOk},         // the match starts at the folder's first byte
        {5, 259, 768, decDataError},  // one byte before it
        {5, 259, 0, decDataError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.inputBytes << " bytes, count " << c.count << ", history " << c.history);
        TestHostScope host;
        void *handle = createContext(10);
        static_cast<QuantumContext *>(handle)->outputCounter = c.history;
        const std::vector<uint8_t> input(c.inputBytes, 0);
        std::vector<uint8_t> output(300, 0xEE);
        uint32_t count = c.count;
        EXPECT_EQ(
            QuantumDecompress(handle, input.data(), uint32_t(input.size()), output.data(), &count),
            c.result);
        if (c.result == decOk) {
            EXPECT_EQ(std::count(output.begin(), output.begin() + c.count, 0), c.count);
        } else if (c.history < 769) {
            EXPECT_EQ(std::count(output.begin(), output.end(), 0xEE), 300); // nothing copied
        }
        QuantumDestroy(handle);
    }
}

TEST(QuantumInterface, BlocksThatCannotBeDecoded) {
    // A history, then one block of a literal and a match of 10.
    const std::vector<QuantumToken> tokens = {QuantumToken::byte('a'), QuantumToken::match(10, 1)};
    QuantumEncoder encoder(10);
    const QuantumBlock block = encoder.encodeBlock(tokens);
    ASSERT_EQ(block.outputSize, 11u);
    std::vector<uint8_t> truncated = block.bytes;
    truncated.pop_back();
    struct Case {
        const char *name;
        std::vector<uint8_t> input;
        uint32_t count;
        size_t expectWritten; // output bytes the failed call produced correctly
        size_t untouchedFrom; // output from here on is left alone
    };
    const Case cases[] = {
        {"empty input", {}, 11, 0, 0},
        {"one byte of input", {block.bytes[0]}, 1, 0, 0},
        // The last byte holds only flush zeros and padding: every byte comes
        // out right, but the final renormalisation reads past the end.
        {"last byte missing", truncated, 11, 11, 11},
        // The flush bits decode as one more item before the input runs out.
        {"data runs out before the count", block.bytes, 12, 11, 12},
        {"match longer than the remaining output", block.bytes, 5, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestHostScope host;
        void *handle = createContext(10);
        std::vector<uint8_t> output(64, 0xEE);
        uint32_t count = c.count;
        EXPECT_EQ(QuantumDecompress(handle, c.input.data(), uint32_t(c.input.size()), output.data(),
                                    &count),
                  decDataError);
        EXPECT_EQ(count, c.count);
        for (size_t i = 0; i < c.expectWritten; ++i)
            EXPECT_EQ(output[i], 'a') << i;
        for (size_t i = c.untouchedFrom; i < output.size(); ++i)
            ASSERT_EQ(output[i], 0xEE) << i; // nothing copied
        QuantumDestroy(handle);
    }
}

TEST(QuantumInterface, CorruptBlocksFailOrDecodeWithoutHarm) {
    // Flipped bits (in the first half of a block, before the flush bits
    // whose low part is free) decode to something or fail, never touching
    // memory outside the output and window (checked under sanitizers); the
    // context stays usable for a reset and the next folder.
    TestHostScope host;
    const std::vector<uint8_t> data = makePayload(Payload::Structured, 100000, 5);
    const auto blocks = quantumCompress(data, 17);
    void *handle = createContext(17);
    int failures = 0;
    for (size_t bit = 0; bit < 64; ++bit) {
        auto corrupt = blocks;
        corrupt[1].bytes[(bit * 97) % (corrupt[1].bytes.size() / 2)] ^= uint8_t(1u << (bit % 8));
        std::vector<uint8_t> out;
        failures += decodeBlocks(handle, corrupt, out) != decOk || out != data;
        ASSERT_EQ(QuantumReset(handle), decOk);
    }
    EXPECT_EQ(failures, 64); // every flip is noticed: wrong bytes or an error
    std::vector<uint8_t> out;
    ASSERT_EQ(decodeBlocks(handle, blocks, out), decOk);
    EXPECT_TRUE(out == data);
    QuantumDestroy(handle);
}

} // namespace
