// Whole folders compressed by zlib (every block type, every kind of data)
// decode to the original bytes, and folders in a row do not disturb each other.
#include "mszip_test_support.h"

#include <zlib.h>

#include <gtest/gtest.h>

using namespace mszip_test;

namespace {

// Each entry gives a zlib level and strategy: level 0 gives stored blocks, Z_FIXED gives fixed
// codes, Z_RLE uses only distance-1 matches, and Z_HUFFMAN_ONLY gives literals alone.
const Compression kCompressions[] = {
    {"stored", 0, Z_DEFAULT_STRATEGY}, {"fixed", 6, Z_FIXED}, {"default", 6, Z_DEFAULT_STRATEGY},
    {"best", 9, Z_DEFAULT_STRATEGY},   {"rle", 6, Z_RLE},     {"huffman", 6, Z_HUFFMAN_ONLY},
};
const DataKind kKinds[] = {DataKind::Text, DataKind::Binary, DataKind::Random,
                           DataKind::Repetitive};

TEST(MszipRoundTrip, EveryKindOfDataAndBlockDecodesExactly) {
    // Sizes not a multiple of 32768, so every folder ends with a short block.
    for (const Compression &how : kCompressions) {
        for (DataKind kind : kKinds) {
            SCOPED_TRACE(std::string(how.name) + " " + dataKindName(kind));
            // 640 * 1024 + 1234 = 656594 bytes, which is 20 full blocks and a final block of 1234
            // bytes.
            const Bytes data = makeData(kind, 640 * 1024 + 1234, 7);
            Decoder decoder;
            Bytes out;
            ASSERT_EQ(decoder.decodeFolder(compressFolder(data, how), out), decOk);
            ASSERT_EQ(out.size(), data.size());
            EXPECT_TRUE(out == data);
        }
    }
}

TEST(MszipRoundTrip, FoldersInARowWithResetBetween) {
    Decoder decoder;
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        const Bytes data = makeData(DataKind::Binary, 100000 + seed * 777, seed);
        Bytes out;
        // Entry 2 is the "default" compression, which gives dynamic Huffman blocks.
        ASSERT_EQ(decoder.decodeFolder(compressFolder(data, kCompressions[2]), out), decOk);
        EXPECT_TRUE(out == data);
        // The reset marks a new folder, so the next folder's first block starts with no history.
        ASSERT_EQ(decoder.reset(), decOk);
    }
}

TEST(MszipRoundTrip, BlockOfOneByteAndEmptyBlock) {
    for (const Bytes &data : {Bytes{}, Bytes{'x'}}) {
        for (const Compression &how : kCompressions) {
            z_stream z{};
            // A single stream is compressed by hand here because compressFolder makes no blocks
            // for empty data.
            ASSERT_EQ(deflateInit2(&z, how.level, Z_DEFLATED, -15, 8, how.strategy), Z_OK);
            Bytes block(64);
            block[0] = 'C';
            block[1] = 'K';
            z.next_in = const_cast<uint8_t *>(data.data());
            z.avail_in = static_cast<uInt>(data.size());
            z.next_out = block.data() + 2;
            // After the two "CK" bytes, 62 of the 64 bytes remain for zlib's output.
            z.avail_out = 62;
            ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
            block.resize(2 + z.total_out);
            deflateEnd(&z);
            Decoder decoder;
            uint32_t produced = 0;
            // With an empty input the decoder must still accept the block and report 0 bytes
            // produced.
            ASSERT_EQ(decoder.decode(block, kCabBlockMax, produced), decOk) << how.name;
            ASSERT_EQ(produced, data.size());
            EXPECT_TRUE(std::equal(data.begin(), data.end(), decoder.buffer().begin()));
        }
    }
}

} // namespace
