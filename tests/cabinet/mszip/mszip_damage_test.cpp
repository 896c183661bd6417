// Damaged zlib blocks checked against zlib's inflate, and random bytes: every
// outcome is a result of 0 or 4 with nothing read or written out of bounds.
#include "mszip_test_support.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace mszip_test;

namespace {

TEST(MszipDamage, DamagedBlocksAgreeWithZlibAndStayInBounds) {
    const Bytes data = makeData(DataKind::Text, 2 * kCabBlockMax, 9);
    const Bytes previous(data.begin(), data.begin() + kCabBlockMax);
    std::mt19937 rng(11);
    // The same two-block folder in three encodings: fixed Huffman codes only, zlib's default
    // choice, and level 0, which makes stored blocks. Damage to each one reaches a different
    // decoding path.
    for (const Compression how :
         {Compression{"fixed", 6, Z_FIXED}, Compression{"default", 6, Z_DEFAULT_STRATEGY},
          Compression{"stored", 0, Z_DEFAULT_STRATEGY}}) {
        SCOPED_TRACE(how.name);
        const std::vector<Bytes> blocks = compressFolder(data, how);
        Decoder decoder;

        // Decoding blocks[0] again before each damaged block restores the history that the last
        // damaged decode may have overwritten. Every case then starts from the same buffer, the
        // one zlib rebuilds from the first kCabBlockMax bytes of data.
        auto check = [&](const Bytes &damaged, const std::string &what) {
            // Every damaged block follows the intact first block again.
            uint32_t produced = 0;
            ASSERT_EQ(decoder.decode(blocks[0], kCabBlockMax, produced), decOk);
            const int result = decoder.decode(damaged, kCabBlockMax, produced);
            ASSERT_TRUE(result == decOk || result == decDataError) << what;
            const ZlibVerdict zlib = inflateWithZlib(damaged, previous);
            // Only two outcomes are pinned down. A stream zlib completes within one block must
            // decode to the same bytes, and a stream zlib runs out of input on before a full block
            // must fail. Where zlib reports an error, either result is accepted.
            if (zlib.complete && zlib.out.size() <= kCabBlockMax) {
                ASSERT_EQ(result, decOk) << what;
                ASSERT_EQ(produced, zlib.out.size()) << what;
                ASSERT_TRUE(std::equal(zlib.out.begin(), zlib.out.end(), decoder.buffer().begin()))
                    << what;
            }
            if (zlib.needsInput && zlib.out.size() < kCabBlockMax) {
                ASSERT_EQ(result, decDataError) << what;
            }
        };
        const Bytes &block = blocks[1];
        // Cuts start at 2 so the signature stays whole. The step 1 + cut / 64 is 1 up to cut 63
        // and 2 from 64, so short prefixes are all tried while long blocks stay cheap.
        for (size_t cut = 2; cut < block.size(); cut += 1 + cut / 64)
            check(Bytes(block.begin(), block.begin() + cut), "cut at " + std::to_string(cut));
        for (int i = 0; i < 400; ++i) {
            Bytes damaged = block;
            const int flips = 1 + static_cast<int>(rng() % 3);
            for (int f = 0; f < flips; ++f)
                damaged[2 + rng() % (damaged.size() - 2)] ^=
                    static_cast<uint8_t>(1u << (rng() % 8));
            check(damaged, "damage " + std::to_string(i));
        }
    }
}

TEST(MszipDamage, RandomBytesNeverEscapeTheBuffers) {
    std::mt19937 rng(13);
    Decoder decoder;
    for (int i = 0; i < 3000; ++i) {
        Bytes block(3 + rng() % 300);
        for (uint8_t &b : block)
            b = static_cast<uint8_t>(rng());
        block[0] = 'C';
        block[1] = 'K';
        // Bias towards dynamic and fixed headers, which get further.
        block[2] = static_cast<uint8_t>((block[2] & ~6) | ((1 + i % 2) << 1));
        uint32_t produced = 0;
        const int result = decoder.decode(block, kCabBlockMax, produced);
        ASSERT_TRUE(result == decOk || result == decDataError);
        if (result == decOk) {
            ASSERT_LE(produced, kCabBlockMax);
        }
    }
}

} // namespace
