// E8 call translation as the decoder undoes it: which operands change, into
// what, and for how long after a reset.
#include "lzx_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lzxenc::BlockKind;

constexpr uint32_t kFileSize = 1000;

void putOperand(std::vector<uint8_t> &bytes, size_t at, int32_t value) {
    for (int b = 0; b < 4; ++b)
        bytes[at + b] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * b));
}

int32_t operandAt(const std::vector<uint8_t> &bytes, size_t at) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b)
        v |= uint32_t{bytes[at + b]} << (8 * b);
    return static_cast<int32_t>(v);
}

// The bytes go into one uncompressed block of a stream whose header asks for
// translation; the decoder is then called with `callSizes` (the data of the
// first call starts with the stream and block headers).
std::vector<uint8_t> decodeInCalls(const std::vector<uint8_t> &bytes,
                                   const std::vector<uint32_t> &callSizes) {
    lzxenc::Options options;
    options.e8FileSize = kFileSize;
    const auto encoded =
        lzxenc::encodePlan({{BlockKind::Uncompressed, lzxtest::literals(bytes), {}}}, options);
    std::vector<uint8_t> stream; // raw bytes continue from one data block to the next
    for (const auto &block : encoded.blocks)
        stream.insert(stream.end(), block.begin(), block.end());
    size_t at = stream.size() - bytes.size(); // headers before the raw bytes

    lzxtest::Decoder decoder(15);
    std::vector<uint8_t> output, piece;
    for (size_t i = 0; i < callSizes.size(); ++i) {
        const size_t from = i == 0 ? 0 : at;
        std::vector<uint8_t> input(stream.begin() + static_cast<std::ptrdiff_t>(from),
                                   stream.begin() + static_cast<std::ptrdiff_t>(at + callSizes[i]));
        EXPECT_EQ(decoder.decode(input, callSizes[i], piece), decOk);
        output.insert(output.end(), piece.begin(), piece.end());
        at += callSizes[i];
    }
    return output;
}

struct OperandCase {
    std::string name;
    size_t position; // of the 0xE8 byte in two 32-byte calls
    int32_t stored;
    int32_t expected;
};

void PrintTo(const OperandCase &c, std::ostream *os) {
    *os << c.name;
}

class E8Operand : public testing::TestWithParam<OperandCase> {};

TEST_P(E8Operand, IsTranslatedOrLeftAlone) {
    const OperandCase &c = GetParam();
    std::vector<uint8_t> bytes(64, 0x90);
    bytes[c.position] = 0xE8;
    putOperand(bytes, c.position + 1, c.stored);
    const auto output = decodeInCalls(bytes, {32, 32});
    ASSERT_EQ(output.size(), bytes.size());
    EXPECT_EQ(operandAt(output, c.position + 1), c.expected);
    EXPECT_EQ(output[c.position], 0xE8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, E8Operand,
    testing::Values(OperandCase{"absolute_in_file", 10, 300, 290}, OperandCase{"zero", 10, 0, -10},
                    OperandCase{"last_inside_file", 10, 999, 989},
                    OperandCase{"at_file_size_untouched", 10, 1000, 1000},
                    OperandCase{"negative_reaching_start", 10, -10, 990},
                    OperandCase{"negative_past_start_untouched", 10, -11, -11},
                    OperandCase{"last_scanned_position", 25, 300, 275},
                    OperandCase{"six_before_the_end_untouched", 26, 300, 300},
                    OperandCase{"second_call_counts_from_its_offset", 32 + 10, 300, 258},
                    OperandCase{"second_call_negative", 32 + 10, -42, 958},
                    OperandCase{"second_call_negative_past_start", 32 + 10, -43, -43}),
    [](const auto &info) { return info.param.name; });

TEST(E8Translation, OperandBytesAreNotScannedAgain) {
    // An 0xE8 inside an untouched operand is not an instruction of its own:
    // the bytes after it would otherwise read as the in-file value 300.
    std::vector<uint8_t> bytes(32, 0x00);
    bytes[3] = 0xE8;
    putOperand(bytes, 4, 0x00012CE8);
    bytes[8] = 0x00;
    const auto output = decodeInCalls(bytes, {32});
    EXPECT_TRUE(output == bytes);
}

TEST(E8Translation, ShortCallsChangeNothingButStillAdvanceThePosition) {
    // Calls of 5 bytes are too short to translate; the 20-byte call after
    // them sees its operand at stream offset 15 + 2.
    std::vector<uint8_t> bytes(35, 0x90);
    bytes[0] = 0xE8;
    putOperand(bytes, 1, 300);
    bytes[17] = 0xE8;
    putOperand(bytes, 18, 300);
    const auto output = decodeInCalls(bytes, {5, 5, 5, 20});
    EXPECT_EQ(operandAt(output, 1), 300);
    EXPECT_EQ(operandAt(output, 18), 283);
}

TEST(E8Translation, EndsAfter32768CallsSinceReset) {
    // 32769 calls of 8 bytes, each starting with a call to offset 100.
    constexpr uint32_t kCalls = 32769;
    std::vector<uint8_t> bytes(size_t{kCalls} * 8, 0x90);
    for (uint32_t i = 0; i < kCalls; ++i) {
        bytes[8 * i] = 0xE8;
        putOperand(bytes, 8 * i + 1, 100);
    }
    const auto output = decodeInCalls(bytes, std::vector<uint32_t>(kCalls, 8));
    ASSERT_EQ(output.size(), bytes.size());
    for (uint32_t call : {0u, 1u, 12u, 32767u})
        EXPECT_EQ(operandAt(output, 8 * call + 1), 100 - static_cast<int32_t>(8 * call)) << call;
    EXPECT_EQ(operandAt(output, 8 * 32768 + 1), 100);
}

} // namespace
