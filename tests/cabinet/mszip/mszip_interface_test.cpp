// The decompressor interface of the MSZIP decoder: sizes, contexts, result
// codes and memory.
#include "mszip_test_support.h"

#include <gtest/gtest.h>

using namespace mszip_test;

namespace {

class MszipInterface : public ::testing::Test {
protected:
    void SetUp() override { CountingHeap::resetCounters(); }
    // Blocks held by a test are released before the counters are reset, so they do not outlive the
    // test, and each test starts from zero.
    void TearDown() override {
        CountingHeap::releaseDeferred();
        CountingHeap::resetCounters();
    }
};

TEST_F(MszipInterface, CreateClampsBlockMaxAndStatesInputSize) {
    struct Case {
        uint32_t blockMax, expectedMax, expectedInput;
    };
    // A blockMax of 0 or above 32768 becomes 32768, and a smaller one is kept. In each case the
    // input size is the clamped blockMax + 12; for example, 1000 gives 1012.
    for (const Case c : {Case{0, 32768, 32780}, Case{40000, 32768, 32780},
                         Case{32768, 32768, 32780}, Case{1000, 1000, 1012}}) {
        SCOPED_TRACE(c.blockMax);
        for (bool query : {true, false}) {
            const int allocationsBefore = CountingHeap::allocations;
            uint32_t blockMax = c.blockMax, inputSize = 0;
            // A null handle pointer asks only for the sizes. Otherwise the context is really
            // created and is destroyed before the next case, so live is back at 0 at the end.
            void *handle = reinterpret_cast<void *>(1);
            EXPECT_EQ(MszipCreate(&blockMax, CountingHeap::alloc, CountingHeap::free, &inputSize,
                                  query ? nullptr : &handle),
                      decOk);
            EXPECT_EQ(blockMax, c.expectedMax);
            EXPECT_EQ(inputSize, c.expectedInput);
            if (query) {
                EXPECT_EQ(CountingHeap::allocations, allocationsBefore)
                    << "a size query allocates nothing";
            } else {
                EXPECT_EQ(MszipDestroy(handle), decOk);
            }
        }
    }
    EXPECT_EQ(CountingHeap::live, 0);
}

TEST_F(MszipInterface, FailedAllocationFreesEverythingAndClearsHandle) {
    // The heap fails at two points, each time on fresh counters. Create must report decOutOfMemory
    // and overwrite the preset non-null handle with null. It must also release whatever it had
    // already obtained, which live == 0 checks.
    for (int failAfter : {0, 1}) {
        CountingHeap::resetCounters();
        CountingHeap::failAfter = failAfter;
        uint32_t blockMax = 0, inputSize = 0;
        void *handle = reinterpret_cast<void *>(1);
        EXPECT_EQ(
            MszipCreate(&blockMax, CountingHeap::alloc, CountingHeap::free, &inputSize, &handle),
            decOutOfMemory);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(CountingHeap::live, 0);
    }
}

TEST_F(MszipInterface, DestroyedOrForeignContextIsRejected) {
    CountingHeap::deferFree = true; // keep the memory readable after destroy
    uint32_t blockMax = 0, inputSize = 0;
    void *handle = nullptr;
    ASSERT_EQ(MszipCreate(&blockMax, CountingHeap::alloc, CountingHeap::free, &inputSize, &handle),
              decOk);
    ASSERT_EQ(MszipDestroy(handle), decOk);
    EXPECT_EQ(CountingHeap::live, 0);

    // Three contexts must be refused: the destroyed one, a buffer whose first word is
    // kLzxSignature, and null. Decompress, reset and destroy must each return decBadContext for
    // all three.
    uint32_t foreign[16] = {kLzxSignature};
    Bytes out(kCabBlockMax);
    const Bytes block = BitWriter().stored(true, {1, 2, 3}).block();
    for (void *h : {handle, static_cast<void *>(foreign), static_cast<void *>(nullptr)}) {
        uint32_t count = kCabBlockMax;
        EXPECT_EQ(MszipDecompress(h, block.data(), static_cast<uint32_t>(block.size()), out.data(),
                                  &count),
                  decBadContext);
        EXPECT_EQ(MszipReset(h), decBadContext);
        EXPECT_EQ(MszipDestroy(h), decBadContext);
    }
}

TEST_F(MszipInterface, InputLargerThanBlockMaxPlusMarginIsTooLarge) {
    for (uint32_t blockMax : {32768u, 1000u}) {
        Decoder decoder(blockMax);
        uint32_t produced = 0;
        Bytes block = BitWriter().stored(true, {}).block();
        // blockMax + 12 bytes is the largest input accepted, the same input size create reports.
        // The bytes after the final stored block are not read, so 0 bytes come out.
        block.resize(blockMax + 12); // trailing bytes are ignored
        EXPECT_EQ(decoder.decode(block, kCabBlockMax, produced), decOk);
        EXPECT_EQ(produced, 0u);
        // One byte past that limit makes the same block decTooLarge.
        block.push_back(0);
        EXPECT_EQ(decoder.decode(block, kCabBlockMax, produced), decTooLarge);
    }
}

TEST_F(MszipInterface, OutputIsLimitedByRequestAndBlockMax) {
    // 2000 bytes in one block small enough for every block maximum below;
    // produced = min(request, blockMax).
    const Bytes data = makeData(DataKind::Text, 2000);
    // Strategy 0 is zlib's default. The assertion below keeps the block within the 1012-byte input
    // limit of the 1000-byte decoder.
    const Bytes block = compressFolder(data, {"default", 6, 0}).at(0);
    ASSERT_LE(block.size(), 1012u);
    struct Case {
        uint32_t blockMax, request, expected;
    };
    for (const Case c : {Case{32768, 32768, 2000}, Case{32768, 700, 700}, Case{1000, 32768, 1000},
                         Case{32768, 0, 0}}) {
        Decoder decoder(c.blockMax);
        // 0xEE marks untouched bytes, so the byte at index produced shows whether anything was
        // written past the limit.
        std::fill(decoder.buffer().begin(), decoder.buffer().end(), 0xEE);
        uint32_t produced = 0;
        ASSERT_EQ(decoder.decode(block, c.request, produced), decOk);
        EXPECT_EQ(produced, c.expected);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + produced, decoder.buffer().begin()));
        EXPECT_EQ(decoder.buffer()[produced], 0xEE) << "nothing written past the limit";
    }
}

} // namespace
