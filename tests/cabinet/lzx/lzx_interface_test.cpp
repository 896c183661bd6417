// The decompressor interface of the LZX method: sizes, window configuration,
// memory, signature checks and request limits.
#include "lzx_test_support.h"

#include <gtest/gtest.h>

namespace {

using lzxtest::allocate;
using lzxtest::AllocationLog;
using lzxtest::release;

// Each test starts with a fresh allocation log that holds freed blocks. Because of this, a
// destroyed handle still points at readable memory, and TearDown's reset frees the held blocks and
// clears holdFreed and failAt.
class LzxInterface : public testing::Test {
protected:
    void SetUp() override {
        AllocationLog::get().reset();
        AllocationLog::get().holdFreed = true;
    }
    void TearDown() override { AllocationLog::get().reset(); }

    // Wraps LzxCreate with a window size and a block maximum. The input buffer size it reports is
    // thrown away, and the last argument stays null.
    int create(int32_t windowSize, void **handle, uint32_t blockMax = kCabBlockMax) {
        LzxConfig config{windowSize};
        uint32_t inputSize = 0;
        return LzxCreate(&blockMax, &config, allocate, release, &inputSize, handle, nullptr);
    }
};

// Passing a null handle makes LzxCreate only report sizes, so nothing may be allocated.
TEST_F(LzxInterface, SizeQueryReportsInputBufferAndAllocatesNothing) {
    for (uint32_t blockMax : {32768u, 1000u, 0u}) {
        uint32_t max = blockMax, inputSize = 0;
        LzxConfig config{1 << 15};
        EXPECT_EQ(LzxCreate(&max, &config, allocate, release, &inputSize, nullptr, nullptr), decOk);
        // The input buffer is the block maximum plus 6144 bytes. For example, 32768 gives 38912
        // and 0 gives 6144.
        EXPECT_EQ(inputSize, blockMax + 6144);
        EXPECT_EQ(max, blockMax) << "the block maximum is taken as it comes";
    }
    EXPECT_EQ(AllocationLog::get().allocations, 0);
}

// Each of the seven windows from 2^15 to 2^21 costs exactly three allocations, for 21 in all, and
// LzxDestroy returns every one of them. The first word of a handle is the LZX signature.
TEST_F(LzxInterface, EveryWindowFromTwoToTheFifteenToTheTwentyOneWorks) {
    for (int bits = 15; bits <= 21; ++bits) {
        void *handle = nullptr;
        ASSERT_EQ(create(1 << bits, &handle), decOk) << bits;
        EXPECT_EQ(*static_cast<uint32_t *>(handle), kLzxSignature);
        EXPECT_EQ(LzxDestroy(handle), decOk);
    }
    const AllocationLog &log = AllocationLog::get();
    EXPECT_EQ(log.allocations, 7 * 3);
    EXPECT_EQ(log.frees, log.allocations);
}

TEST_F(LzxInterface, WindowsOutsideTheFormatAreRefusedAsBadConfiguration) {
    // The refused sizes are zero, negatives, sizes below 2^15 or above 2^21, and non-powers of two
    // such as 3<<15 and 2^15+1. The handle starts as the non-null sentinel 1, so the test can
    // check that a refusal writes null.
    for (int32_t size : {0, -1, 1 << 14, 1 << 22, 3 << 15, (1 << 15) + 1, INT32_MIN}) {
        void *handle = reinterpret_cast<void *>(1);
        EXPECT_EQ(create(size, &handle), decBadConfig) << size;
        EXPECT_EQ(handle, nullptr);
    }
    EXPECT_EQ(AllocationLog::get().allocations, 0);
}

TEST_F(LzxInterface, OutOfMemoryAtEachAllocationGivesEverythingBack) {
    // failAt values 0, 1 and 2 make the first, second and third allocation fail in turn. The frees
    // must then match the allocations that succeeded before the failure.
    for (int failing = 0; failing < 3; ++failing) {
        // Only the counters are cleared between rounds; held blocks wait for TearDown.
        AllocationLog::get().allocations = AllocationLog::get().frees = 0;
        AllocationLog::get().failAt = failing;
        void *handle = reinterpret_cast<void *>(1);
        EXPECT_EQ(create(1 << 16, &handle), decOutOfMemory) << failing;
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(AllocationLog::get().frees, AllocationLog::get().allocations);
    }
}

TEST_F(LzxInterface, DestroyedOrForeignContextsAreRejected) {
    void *handle = nullptr;
    ASSERT_EQ(create(1 << 15, &handle), decOk);
    ASSERT_EQ(LzxDestroy(handle), decOk);
    uint32_t foreign[16] = {kMszipSignature};
    uint8_t out[8];
    const uint8_t in[8] = {};
    // The three contexts are a destroyed handle (still readable because its memory is held), a
    // buffer that starts with the MSZIP signature, and null.
    for (void *bad : {handle, static_cast<void *>(foreign), static_cast<void *>(nullptr)}) {
        uint32_t count = 8;
        EXPECT_EQ(LzxDecompress(bad, in, 8, out, &count), decBadContext);
        EXPECT_EQ(LzxReset(bad), decBadContext);
        EXPECT_EQ(LzxDestroy(bad), decBadContext);
    }
}

TEST_F(LzxInterface, OversizedRequestsAreRefusedAndChangeNothing) {
    // Block maximum 1000: a 1001-byte request is too large. Window 2^15 with
    // 1000-byte calls: the 33rd call would cross the window end. That call
    // lies in an uncompressed block, so a shorter request can still be served.
    const auto data = lzxtest::textBytes(40000);
    lzxenc::Options options;
    options.frameSize = 1000;
    options.blockSize = 32000;
    options.kinds = {lzxenc::BlockKind::Verbatim, lzxenc::BlockKind::Uncompressed};
    const auto encoded = lzxenc::compress(data, options);

    // A window of 2^15 and a block maximum of 1000, so a single request may ask for at most 1000
    // bytes.
    lzxtest::Decoder decoder(15, 1000);
    std::vector<uint8_t> out, all;
    EXPECT_EQ(decoder.decode(encoded.blocks[0], 1001, out), decTooLarge);
    // Thirty-two requests of 1000 bytes fill 32000 of the 32768 window bytes.
    for (size_t i = 0; i < 32; ++i) {
        ASSERT_EQ(decoder.decode(encoded.blocks[i], encoded.outputSizes[i], out), decOk) << i;
        all.insert(all.end(), out.begin(), out.end());
    }
    EXPECT_EQ(decoder.decode(encoded.blocks[32], 1000, out), decTooLarge)
        << "768 bytes are left before the window end";
    // A request that fits still goes on where the stream stands.
    ASSERT_EQ(decoder.decode(encoded.blocks[32], 768, out), decOk);
    all.insert(all.end(), out.begin(), out.end());
    // The 32768 bytes decoded in total must equal the start of the input text.
    EXPECT_TRUE(std::equal(all.begin(), all.end(), data.begin()));
}

TEST_F(LzxInterface, ZeroByteRequestSucceedsWithNothing) {
    lzxtest::Decoder decoder(15);
    std::vector<uint8_t> out;
    // An empty input with a count of zero is valid and produces no bytes.
    EXPECT_EQ(decoder.decode({}, 0, out), decOk);
    EXPECT_TRUE(out.empty());
}

TEST_F(LzxInterface, ResetStartsTheNextFolderAfresh) {
    const auto first = lzxenc::compress(lzxtest::textBytes(50000, 1), {});
    lzxenc::Options e8;
    e8.e8FileSize = 1000000;
    const auto second = lzxenc::compress(lzxtest::noiseBytes(40000, 2), e8);

    lzxtest::Decoder decoder(15);
    // Stop the first folder halfway, in the middle of a block.
    std::vector<uint8_t> out;
    // Only the first data block of the first folder is decoded before the reset, so that decode
    // stops in the middle of a block.
    ASSERT_EQ(decoder.decode(first.blocks[0], first.outputSizes[0], out), decOk);
    ASSERT_EQ(LzxReset(decoder.handle()), decOk);
    const auto outcome = lzxtest::decodeAll(decoder, second);
    ASSERT_EQ(outcome.result, decOk);
    EXPECT_TRUE(outcome.output == second.output);
    // Decoding the first folder from its start after a second reset must give the exact bytes
    // again, so no window, tree or E8 state may carry over from the runs before it.
    ASSERT_EQ(LzxReset(decoder.handle()), decOk);
    EXPECT_TRUE(lzxtest::decodeAll(decoder, first).output == first.output);
}

} // namespace
