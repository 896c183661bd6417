// Round trips through the decompressor interface: data compressed by the test
// encoder in many block layouts and windows, decoded one data block per call.
#include "lzx_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using lzxenc::BlockKind;
using lzxtest::decodeAll;

// Pairs the input bytes with the encoder options, and the name is used for the test name.
struct CompressCase {
    std::string name;
    std::vector<uint8_t> data;
    lzxenc::Options options;
};

// e8FileSize defaults to 0, the value the cases without planted calls pass.
lzxenc::Options makeOptions(int windowBits, std::vector<BlockKind> kinds, uint32_t blockSize,
                            uint32_t e8FileSize = 0) {
    lzxenc::Options options;
    options.windowBits = windowBits;
    options.kinds = std::move(kinds);
    options.blockSize = blockSize;
    options.e8FileSize = e8FileSize;
    return options;
}

// Bytes that look like x86 code: calls (0xE8) to a few targets among filler.
std::vector<uint8_t> callBytes(size_t size) {
    // Every 23 bytes, starting at 0, an 0xE8 is followed by the operand (i % 7) * 4096 - i. For
    // example, at i = 23 the operand is 2*4096 - 23 = 8169, so the offset plus the operand is
    // always one of seven multiples of 4096. The i + 5 < size test keeps the operand inside the
    // data.
    std::vector<uint8_t> out = lzxtest::noiseBytes(size, 9);
    for (size_t i = 0; i + 5 < size; i += 23) {
        const int32_t target = static_cast<int32_t>((i % 7) * 4096) - static_cast<int32_t>(i);
        out[i] = 0xE8;
        for (int b = 0; b < 4; ++b)
            out[i + 1 + b] = static_cast<uint8_t>(static_cast<uint32_t>(target) >> (8 * b));
    }
    return out;
}

std::vector<CompressCase> compressCases() {
    using K = BlockKind;
    // The same 200000 bytes of text serve several cases. The mixed input is 50000 bytes of text
    // followed by 40000 bytes of noise.
    const auto text = lzxtest::textBytes(200000);
    std::vector<uint8_t> mixed = lzxtest::textBytes(50000, 3);
    const auto noise = lzxtest::noiseBytes(40000, 5);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    return {
        {"empty_one_byte", {0x41}, makeOptions(15, {K::Verbatim}, 1 << 16)},
        {"verbatim_spanning_frames", text, makeOptions(15, {K::Verbatim}, 100000)},
        {"aligned_spanning_frames", text, makeOptions(16, {K::Aligned}, 150000)},
        {"uncompressed_odd_blocks", text, makeOptions(15, {K::Uncompressed}, 12345)},
        {"many_blocks_in_a_frame", text,
         makeOptions(15, {K::Verbatim, K::Aligned, K::Uncompressed}, 3001)},
        {"uncompressed_between", mixed,
         makeOptions(17, {K::Aligned, K::Uncompressed, K::Verbatim}, 7777)},
        {"noise", noise, makeOptions(15, {K::Verbatim}, 1 << 16)},
        {"incompressible_blocks_stored", mixed,
         [] {
             // Set after makeOptions, since makeOptions has no parameter for storing
             // incompressible blocks.
             auto options = makeOptions(15, {K::Aligned}, 20000);
             options.storeIncompressible = true;
             return options;
         }()},
        {"e8_calls", callBytes(100000),
         makeOptions(16, {K::Verbatim, K::Aligned}, 40000, 12000000)},
        {"e8_calls_small_file_size", callBytes(70000),
         makeOptions(15, {K::Uncompressed, K::Verbatim}, 33333, 30000)},
        {"window_wraps_15", text, makeOptions(15, {K::Aligned}, 1 << 20)},
        {"window_wraps_16", lzxtest::textBytes(300000, 4), makeOptions(16, {K::Verbatim}, 90000)},
        {"window_18", text, makeOptions(18, {K::Verbatim}, 1 << 16)},
        {"window_19", text, makeOptions(19, {K::Aligned}, 1 << 16)},
        {"window_20", text, makeOptions(20, {K::Verbatim}, 1 << 16)},
        {"window_21", text, makeOptions(21, {K::Aligned, K::Uncompressed}, 1 << 16)},
    };
}

void PrintTo(const CompressCase &c, std::ostream *os) {
    *os << c.name;
}

class CompressRoundTrip : public testing::TestWithParam<CompressCase> {};

TEST_P(CompressRoundTrip, DecodesToTheInput) {
    const CompressCase &c = GetParam();
    const lzxenc::Encoded encoded = lzxenc::compress(c.data, c.options);
    // The decoder window must match the window the encoder used.
    const auto outcome = decodeAll(encoded, c.options.windowBits);
    ASSERT_EQ(outcome.result, decOk) << "data block " << outcome.failedBlock;
    // The size is asserted first so that mismatch never reads past the end of the output.
    ASSERT_EQ(outcome.output.size(), c.data.size());
    // mismatch finds the first differing byte, and its offset is printed if the two differ.
    const auto diff = std::mismatch(c.data.begin(), c.data.end(), outcome.output.begin());
    EXPECT_EQ(diff.first, c.data.end()) << "first difference at " << diff.first - c.data.begin();
}

INSTANTIATE_TEST_SUITE_P(Payloads, CompressRoundTrip, testing::ValuesIn(compressCases()),
                         [](const auto &info) { return info.param.name; });

} // namespace
