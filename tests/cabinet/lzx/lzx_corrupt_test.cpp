// Damaged input: hand-made blocks with bad headers or trees, streams cut
// short, and noise. Every one fails with a data error (or, for noise, at
// worst decodes to something) without touching memory outside the input,
// window or tables (the sanitizer build checks that part).
#include "frame_writer.h"
#include "lzx_test_support.h"
#include "stream_encoder.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>

namespace {

using lzxenc::FrameWriter;

constexpr int kMainSymbols15 = 256 + 8 * 30; // window 2^15

// Writes hand-made block headers and trees. Trees are sent through a flat
// pretree over 16 symbols, each with a 4-bit code.
class Crafter {
public:
    Crafter() { writer_.writeBits(0, 1); } // no E8 translation

    void header(uint32_t type, uint32_t size) {
        writer_.writeBits(type, 3);
        writer_.writeBits(size, 24);
    }
    void bits(uint32_t value, int count) { writer_.writeBits(value, count); }

    // Pretree lengths as given (4 bits each).
    void pretree(const std::vector<uint8_t> &lengths) {
        for (uint8_t len : lengths)
            writer_.writeBits(len, 4);
    }

    // `lengths` (previous lengths all 0) through the flat pretree of the
    // symbols 0 to 16 except 15.
    void lengths(const std::vector<uint8_t> &lengths) {
        std::vector<uint8_t> flat(20, 4);
        flat[15] = flat[17] = flat[18] = flat[19] = 0;
        pretree(flat);
        for (uint8_t len : lengths) {
            const int z = (17 - len) % 17;
            writer_.writeBits(z == 16 ? 15 : z, 4); // symbol 16 takes the code after 14
        }
    }

    std::vector<uint8_t> bytes() {
        for (int i = 0; i < 8; ++i)
            writer_.writeBits(0, 16);
        writer_.produced(1);
        std::vector<std::vector<uint8_t>> frames;
        std::vector<uint32_t> sizes;
        writer_.finish(frames, sizes);
        return frames.at(0);
    }

private:
    FrameWriter writer_{32768};
};

std::vector<uint8_t> repeat(size_t count, uint8_t value) {
    return std::vector<uint8_t>(count, value);
}

std::vector<uint8_t> completeLiterals() {
    std::vector<uint8_t> main = repeat(kMainSymbols15, 0);
    std::fill(main.begin(), main.begin() + 256, 8); // 256 codes of 8 bits
    return main;
}

struct CraftedCase {
    std::string name;
    std::vector<uint8_t> data;
};

void PrintTo(const CraftedCase &c, std::ostream *os) {
    *os << c.name;
}

std::vector<CraftedCase> craftedCases() {
    std::vector<CraftedCase> cases;
    for (uint32_t type : {0u, 4u, 5u, 6u, 7u}) {
        Crafter c;
        c.header(type, 100);
        cases.push_back({"block_type_" + std::to_string(type), c.bytes()});
    }
    auto mainTreeCase = [&](const std::string &name, const std::vector<uint8_t> &main,
                            const std::vector<uint8_t> &lengthTree) {
        Crafter c;
        c.header(1, 100);
        c.lengths({main.begin(), main.begin() + 256});
        c.lengths({main.begin() + 256, main.end()});
        c.lengths(lengthTree);
        cases.push_back({name, c.bytes()});
    };
    std::vector<uint8_t> overFull = repeat(kMainSymbols15, 0);
    std::fill(overFull.begin(), overFull.begin() + 256, 1);
    mainTreeCase("main_tree_over_full", overFull, repeat(249, 0));
    std::vector<uint8_t> underFull = repeat(kMainSymbols15, 0);
    underFull[65] = 1;
    mainTreeCase("main_tree_with_one_code", underFull, repeat(249, 0));
    std::vector<uint8_t> tooLong = completeLiterals();
    tooLong[256] = 16;
    mainTreeCase("main_tree_one_code_too_many", tooLong, repeat(249, 0));
    mainTreeCase("length_tree_over_full", completeLiterals(), repeat(249, 2));
    {
        Crafter c;
        c.header(1, 100);
        c.pretree(repeat(20, 1));
        cases.push_back({"pretree_over_full", c.bytes()});
    }
    {
        Crafter c;
        c.header(1, 100);
        std::vector<uint8_t> lone(20, 0);
        lone[3] = 1;
        c.pretree(lone);
        cases.push_back({"pretree_with_one_code", c.bytes()});
    }
    for (const auto &[name, aligned] : std::vector<std::pair<std::string, std::vector<uint8_t>>>{
             {"aligned_tree_eight_one_bit_codes", repeat(8, 1)},
             {"aligned_tree_with_one_code", {3, 0, 0, 0, 0, 0, 0, 0}}}) {
        Crafter c;
        c.header(2, 100);
        for (uint8_t len : aligned)
            c.bits(len, 3);
        const auto main = completeLiterals();
        c.lengths({main.begin(), main.begin() + 256});
        cases.push_back({name, c.bytes()});
    }
    {
        // The header's rest of word, then only 5 of the 12 repeated-offset bytes.
        Crafter c;
        c.header(3, 100);
        auto data = c.bytes();
        data.resize(4 + 5);
        cases.push_back({"uncompressed_header_beyond_input", data});
    }
    return cases;
}

class CraftedBlock : public testing::TestWithParam<CraftedCase> {};

TEST_P(CraftedBlock, FailsWithDataError) {
    lzxtest::Decoder decoder(15);
    std::vector<uint8_t> out;
    EXPECT_EQ(decoder.decode(GetParam().data, 100, out), decDataError);
    EXPECT_TRUE(out.empty());
}

INSTANTIATE_TEST_SUITE_P(Blocks, CraftedBlock, testing::ValuesIn(craftedCases()),
                         [](const auto &info) { return info.param.name; });

TEST(LzxCorrupt, CraftedTreesThatAreCompleteDecode) {
    // The crafting itself is sound: complete literals and an empty length
    // tree give 100 literal 0x00 bytes (code 00000000 each, from zero words).
    Crafter c;
    c.header(1, 100);
    const auto main = completeLiterals();
    c.lengths({main.begin(), main.begin() + 256});
    c.lengths({main.begin() + 256, main.end()});
    c.lengths(repeat(249, 0));
    for (int i = 0; i < 100; ++i)
        c.bits(0, 8);
    lzxtest::Decoder decoder(15);
    std::vector<uint8_t> out;
    ASSERT_EQ(decoder.decode(c.bytes(), 100, out), decOk);
    EXPECT_TRUE(out == repeat(100, 0));
}

TEST(LzxCorrupt, MatchPastTheEndOfItsBlockFails) {
    // A block that says 10 bytes but carries a literal and a 100-byte match.
    const std::vector<uint8_t> stream(101, 'a');
    lzxenc::StreamEncoder encoder({}, stream);
    encoder.writeBlock(lzxenc::BlockKind::Verbatim,
                       {lzxenc::Token::literal('a'), lzxenc::Token::match(100, 1)}, 0, 10,
                       std::nullopt);
    const auto encoded = encoder.finish();
    lzxtest::Decoder decoder(15);
    std::vector<uint8_t> out;
    EXPECT_EQ(decoder.decode(encoded.blocks.at(0), 10, out), decDataError);
}

// A match may reach back only over bytes of the current folder: before its
// first byte the window holds an earlier folder's data (or bytes never
// written), which must not leak into this one.
TEST(LzxCorrupt, MatchBeforeTheFolderStartFails) {
    using lzxenc::BlockKind;
    using lzxenc::Token;
    struct Block {
        BlockKind kind;
        std::vector<Token> tokens;
        std::optional<std::array<uint32_t, 3>> repeats;
    };
    struct Case {
        const char *name;
        bool afterAnotherFolder; // a 4000-byte folder decoded and reset first
        std::vector<Block> blocks;
        int result;
    };
    const auto abc = lzxtest::literals({'a', 'b', 'c'});
    auto plus = [](std::vector<Token> tokens, Token more) {
        tokens.push_back(more);
        return tokens;
    };
    const Case cases[] = {
        {"match_first", false, {{BlockKind::Verbatim, {Token::match(3, 1)}, {}}}, decDataError},
        {"one_byte_too_far",
         false,
         {{BlockKind::Verbatim, plus(abc, Token::match(4, 4)), {}}},
         decDataError},
        {"back_to_the_first_byte",
         false,
         {{BlockKind::Verbatim, plus(abc, Token::match(4, 3)), {}}},
         decOk},
        {"aligned_block",
         false,
         {{BlockKind::Aligned, plus(abc, Token::match(4, 40)), {}}},
         decDataError},
        {"into_the_previous_folder",
         true,
         {{BlockKind::Verbatim, plus(abc, Token::match(4, 1000)), {}}},
         decDataError},
        // An uncompressed block's header sets R0 far back; a verbatim block
        // then uses it as a repeated offset.
        {"repeated_offset_from_a_header",
         false,
         {{BlockKind::Uncompressed, abc, std::array<uint32_t, 3>{30000, 1, 1}},
          {BlockKind::Verbatim, {Token::literal('d'), Token::match(4, 30000)}, {}}},
         decDataError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The stream's bytes as the encoder sees them (a source before the
        // start reads 'x').
        std::vector<uint8_t> stream;
        for (const Block &block : c.blocks)
            for (const Token &token : block.tokens) {
                if (token.length == 0) stream.push_back(static_cast<uint8_t>(token.value));
                for (uint32_t i = 0; i < token.length; ++i)
                    stream.push_back(
                        token.value > stream.size() ? 'x' : stream[stream.size() - token.value]);
            }
        lzxenc::StreamEncoder encoder({}, stream);
        size_t start = 0;
        for (const Block &block : c.blocks) {
            uint32_t size = 0;
            for (const Token &token : block.tokens)
                size += token.length ? token.length : 1;
            encoder.writeBlock(block.kind, block.tokens, start, size, block.repeats);
            start += size;
        }
        const auto encoded = encoder.finish();

        lzxtest::Decoder decoder(15);
        if (c.afterAnotherFolder) {
            const auto previous = lzxenc::compress(lzxtest::textBytes(4000), {});
            ASSERT_EQ(lzxtest::decodeAll(decoder, previous).result, decOk);
            ASSERT_EQ(LzxReset(decoder.handle()), decOk);
        }
        const auto outcome = lzxtest::decodeAll(decoder, encoded);
        EXPECT_EQ(outcome.result, c.result);
        if (c.result == decOk) {
            EXPECT_TRUE(outcome.output == stream);
        }
    }
}

TEST(LzxCorrupt, DataThatStopsEarlyFails) {
    const auto text = lzxtest::textBytes(32768);
    for (auto kind : {lzxenc::BlockKind::Verbatim, lzxenc::BlockKind::Aligned,
                      lzxenc::BlockKind::Uncompressed}) {
        lzxenc::Options options;
        options.kinds = {kind};
        const auto encoded = lzxenc::compress(text, options);
        const auto &full = encoded.blocks.at(0);
        for (size_t keep : {size_t{0}, size_t{1}, size_t{2}, size_t{16}, full.size() / 2,
                            full.size() - 5, full.size() - 3, full.size() - 1}) {
            const std::vector<uint8_t> cut(full.begin(), full.begin() + keep);
            lzxtest::Decoder decoder(15);
            std::vector<uint8_t> out;
            const int result = decoder.decode(cut, 32768, out);
            // Raw bytes must all be there. In coded blocks a symbol may start
            // in the last word of the data and take its missing bits as
            // zeros, so only cuts well before the end are sure to fail.
            if (keep <= full.size() / 2 || kind == lzxenc::BlockKind::Uncompressed)
                EXPECT_EQ(result, decDataError) << static_cast<int>(kind) << " keep " << keep;
            else
                EXPECT_TRUE(result == decOk || result == decDataError);
        }
    }
}

TEST(LzxCorrupt, NoiseAndFlippedBitsNeverCrash) {
    std::mt19937 random(12345);
    lzxtest::Decoder decoder(15);
    std::vector<uint8_t> out;
    for (int i = 0; i < 3000; ++i) {
        std::vector<uint8_t> noise(random() % 300);
        for (auto &b : noise)
            b = static_cast<uint8_t>(random());
        const int result = decoder.decode(noise, 1 + random() % 32768, out);
        EXPECT_TRUE(result == decOk || result == decDataError) << result;
        if (i % 7 == 0) LzxReset(decoder.handle());
    }

    lzxenc::Options options;
    options.kinds = {lzxenc::BlockKind::Aligned, lzxenc::BlockKind::Uncompressed,
                     lzxenc::BlockKind::Verbatim};
    options.blockSize = 20000;
    const auto encoded = lzxenc::compress(lzxtest::textBytes(100000), options);
    for (int i = 0; i < 200; ++i) {
        auto damaged = encoded;
        auto &block = damaged.blocks[random() % damaged.blocks.size()];
        block[random() % block.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        LzxReset(decoder.handle());
        const auto outcome = lzxtest::decodeAll(decoder, damaged);
        EXPECT_TRUE(outcome.result == decOk || outcome.result == decDataError);
    }
}

} // namespace
