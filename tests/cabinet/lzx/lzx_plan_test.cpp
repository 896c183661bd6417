// Round trips of explicit encoder plans: the block layouts, match forms and
// stream details that a greedy parse of real data rarely produces.
#include "lzx_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using lzxenc::BlockKind;
using lzxenc::PlanBlock;
using lzxenc::Token;
using lzxtest::literals;

using Blocks = std::vector<PlanBlock>;

struct PlanCase {
    std::string name;
    std::function<Blocks()> plan; // built when the case runs
    int windowBits = 15;
    uint32_t frameSize = 32768;
};

void PrintTo(const PlanCase &c, std::ostream *os) {
    *os << c.name;
}

std::vector<Token> text(size_t size, uint32_t seed = 1) {
    return literals(lzxtest::textBytes(size, seed));
}

std::vector<Token> concat(std::vector<Token> a, const std::vector<Token> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

PlanBlock block(BlockKind kind, std::vector<Token> tokens) {
    return {kind, std::move(tokens), {}};
}

// Every match length from 2 to 257, at distances of every slot size.
std::vector<Token> allLengths() {
    std::vector<Token> tokens = text(5000);
    for (uint32_t len = 2; len <= 257; ++len)
        tokens.push_back(Token::match(len, 1 + (len * 37) % 4900));
    return tokens;
}

// Distances 5, 6, 7 fill the repeated offsets; then slot 3 (distance 1) and
// each repeated slot, so that R0-R2 swap and push in every way.
std::vector<Token> repeatSlots() {
    std::vector<Token> tokens = text(64);
    for (uint32_t d : {5u, 6u, 7u, 1u, 6u, 5u, 5u, 7u, 1u, 1u, 6u, 9u, 7u})
        tokens.push_back(Token::match(3 + d % 4, d));
    return tokens;
}

// Matches only up to 8 bytes: the length tree is empty.
std::vector<Token> shortMatchesOnly() {
    std::vector<Token> tokens = text(300);
    for (uint32_t i = 0; i < 200; ++i)
        tokens.push_back(Token::match(2 + i % 7, 1 + (i * 13) % 290));
    return tokens;
}

// Offsets with 3 and more extra bits, through the aligned tree.
std::vector<Token> alignedOffsets(uint32_t window) {
    std::vector<Token> tokens;
    for (uint32_t i = 0; i < 400; ++i)
        tokens.push_back(Token::match(3 + i % 20, 8 + (i * 7919) % (window - 8 - 3)));
    return tokens;
}

// A window's worth of noise plus a little, then matches at the largest
// distance and matches whose source runs over the window end.
std::vector<PlanBlock> wrapPlan(int bits) {
    const uint32_t window = 1u << bits;
    std::vector<Token> tail = {Token::match(257, window - 3), Token::match(200, 1100),
                               Token::match(50, window - 100), Token::match(9, 3)};
    return {block(BlockKind::Uncompressed, literals(lzxtest::noiseBytes(window + 1000, bits))),
            block(BlockKind::Verbatim, tail), block(BlockKind::Aligned, tail)};
}

std::vector<PlanCase> planCases() {
    using K = BlockKind;
    std::vector<PlanCase> cases = {
        {"all_match_lengths_verbatim", [] { return Blocks{block(K::Verbatim, allLengths())}; }},
        {"all_match_lengths_aligned", [] { return Blocks{block(K::Aligned, allLengths())}; }},
        {"repeat_slots_and_slot_three",
         [] {
             return Blocks{block(K::Verbatim, repeatSlots()), block(K::Aligned, repeatSlots())};
         }},
        {"empty_length_tree", [] { return Blocks{block(K::Verbatim, shortMatchesOnly())}; }},
        {"aligned_offsets",
         [] { return Blocks{block(K::Aligned, concat(text(32000), alignedOffsets(32000)))}; }},
        {"aligned_offsets_large_window",
         [] { return Blocks{block(K::Aligned, concat(text(300000), alignedOffsets(300000)))}; },
         19},
        {"first_block_uncompressed",
         [] {
             return Blocks{block(K::Uncompressed, text(101)), block(K::Verbatim, text(500, 2))};
         }},
        {"odd_uncompressed_then_each_kind",
         [] {
             return Blocks{block(K::Uncompressed, text(7)), block(K::Aligned, text(9, 2)),
                           block(K::Uncompressed, text(11, 3)), block(K::Uncompressed, text(13, 4)),
                           block(K::Verbatim, text(15, 5))};
         }},
        {"odd_uncompressed_ending_at_frame_end",
         [] {
             return Blocks{block(K::Verbatim, text(1)), block(K::Uncompressed, text(32767, 2)),
                           block(K::Verbatim, text(600, 3))};
         }},
        {"uncompressed_spanning_small_frames",
         [] {
             return Blocks{block(K::Verbatim, text(10)), block(K::Uncompressed, text(5001, 2)),
                           block(K::Aligned, text(300, 3))};
         },
         15, 512},
        {"verbatim_spanning_many_small_frames",
         [] {
             return Blocks{block(
                 K::Verbatim, concat(text(3000), {Token::match(257, 3000), Token::match(200, 1)}))};
         },
         15, 100},
        // Repeated offsets written into an uncompressed block's header are
        // the ones the next block uses.
        {"repeats_from_uncompressed_header",
         [] {
             PlanBlock withRepeats = block(K::Uncompressed, text(40));
             withRepeats.repeats = {{3, 17, 30}};
             return Blocks{block(K::Verbatim, text(20)), withRepeats,
                           block(K::Verbatim, {Token::match(4, 3), Token::match(5, 30),
                                               Token::match(6, 17), Token::match(7, 3)})};
         }},
    };
    for (int bits = 15; bits <= 21; ++bits)
        cases.push_back(
            {"window_wrap_" + std::to_string(bits), [bits] { return wrapPlan(bits); }, bits});
    return cases;
}

class PlanRoundTrip : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanRoundTrip, DecodesToThePlannedBytes) {
    const PlanCase &c = GetParam();
    lzxenc::Options options;
    options.windowBits = c.windowBits;
    options.frameSize = c.frameSize;
    const auto encoded = lzxenc::encodePlan(c.plan(), options);
    const auto outcome = lzxtest::decodeAll(encoded, c.windowBits);
    ASSERT_EQ(outcome.result, decOk) << "data block " << outcome.failedBlock;
    EXPECT_TRUE(outcome.output == encoded.output);
}

INSTANTIATE_TEST_SUITE_P(Plans, PlanRoundTrip, testing::ValuesIn(planCases()),
                         [](const auto &info) { return info.param.name; });

TEST(LzxStream, UncompressedHeaderAfterSizeEndingOnAWordSkipsAWholeWord) {
    // Verbatim blocks of 1 to 40 one-bit literals move the bit position of
    // the following uncompressed block's header through every word offset.
    uint32_t wholeWordPads = 0;
    for (uint32_t count = 1; count <= 40; ++count) {
        std::vector<uint8_t> ab;
        for (uint32_t i = 0; i < count; ++i)
            ab.push_back(i % 2 ? 'b' : 'a');
        const std::vector<PlanBlock> plan = {block(BlockKind::Verbatim, literals(ab)),
                                             block(BlockKind::Uncompressed, text(21)),
                                             block(BlockKind::Verbatim, text(30, 2))};
        const auto encoded = lzxenc::encodePlan(plan, {});
        wholeWordPads += encoded.fullPadWords;
        const auto outcome = lzxtest::decodeAll(encoded, 15);
        ASSERT_EQ(outcome.result, decOk) << count;
        EXPECT_TRUE(outcome.output == encoded.output) << count;
    }
    EXPECT_GT(wholeWordPads, 0u);
}

TEST(LzxStream, MatchMayNotRunPastTheEndOfTheCall) {
    // One frame of 101 bytes; a call that asks for 50 ends inside the match.
    const auto encoded = lzxenc::encodePlan(
        {block(BlockKind::Verbatim, {Token::literal('a'), Token::match(100, 1)})}, {});
    lzxtest::Decoder decoder(15);
    std::vector<uint8_t> out;
    EXPECT_EQ(decoder.decode(encoded.blocks[0], 50, out), decDataError);
    EXPECT_TRUE(out.empty());
}

} // namespace
