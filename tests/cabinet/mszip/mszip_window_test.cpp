// References into the previous block through the shared output buffer, the
// folder's first byte as the limit of the history, and the output limit.
#include "mszip_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace mszip_test;

namespace {

// A two-block folder whose second block is hand-made: the first block fills
// the buffer, the second refers back into it. `expected` follows the
// byte-by-byte rule: source = position - distance, read circularly over the
// 32768-byte buffer.
Bytes referenceSecondBlock(const Bytes &first, const std::vector<std::array<unsigned, 2>> &ops) {
    Bytes window = first;
    window.resize(kCabBlockMax);
    size_t pos = 0;
    for (auto [length, distance] : ops) {
        if (distance == 0) {
            window[pos++] = static_cast<uint8_t>(length);
            continue;
        }
        for (unsigned k = 0; k < length; ++k, ++pos)
            window[pos] = window[(pos + kCabBlockMax - distance) % kCabBlockMax];
    }
    window.resize(pos);
    return window;
}

// Decodes `first` (stored) and then a fixed block made of the program; the
// second block must come out as the byte-by-byte rule makes it.
void checkSecondBlock(const Bytes &first, const std::vector<std::array<unsigned, 2>> &program) {
    BitWriter w;
    w.header(true, 1);
    for (auto [a, distance] : program)
        distance == 0 ? w.fixedLiteral(static_cast<uint8_t>(a)) : w.fixedMatch(a, distance);
    const Bytes second = w.fixedSymbol(256).block();

    Decoder decoder;
    Bytes out;
    ASSERT_EQ(decoder.decodeFolder({BitWriter().stored(true, first).block(), second}, out), decOk);
    const Bytes expected = referenceSecondBlock(first, program);
    EXPECT_TRUE(Bytes(out.begin() + kCabBlockMax, out.end()) == expected);
}

TEST(MszipWindow, ReferencesReachIntoThePreviousBlock) {
    const Bytes first = makeData(DataKind::Random, kCabBlockMax, 3);
    // {literal, 0} or {length, distance}
    const std::vector<std::vector<std::array<unsigned, 2>>> programs = {
        {{5, 32768}},                         // the previous block's first bytes
        {{258, 32768}, {258, 32768}},         // distance 32768 twice in a row
        {{'x', 0}, {'y', 0}, {10, 5}},        // source runs past the end, wraps to the start
        {{3, 1}},                             // distance 1 at position 0: the last byte
        {{'q', 0}, {258, 258}, {100, 32000}}, // far and near mixed
    };
    for (const auto &program : programs)
        checkSecondBlock(first, program);
}

TEST(MszipWindow, EveryShortLengthAndDistanceCopiesLikeByteByByte) {
    // Lengths around every copy width, at distances that overlap the copy or
    // not; a literal between matches keeps the patterns apart.
    const Bytes first = makeData(DataKind::Random, kCabBlockMax, 4);
    std::vector<unsigned> lengths;
    for (unsigned l = 3; l <= 40; ++l)
        lengths.push_back(l);
    for (unsigned l : {63u, 64u, 65u, 100u, 255u, 256u, 257u, 258u})
        lengths.push_back(l);
    for (unsigned distance : {1u,  2u,  3u,  4u,  5u,  6u,  7u,   8u,   9u,    15u,   16u,
                              17u, 31u, 32u, 33u, 64u, 65u, 257u, 300u, 4000u, 32768u}) {
        SCOPED_TRACE(distance);
        std::vector<std::array<unsigned, 2>> program;
        for (unsigned l : lengths) {
            program.push_back({static_cast<unsigned>('A' + program.size() % 26), 0});
            program.push_back({l, distance});
        }
        checkSecondBlock(first, program);
    }
}

TEST(MszipWindow, NothingBeforeTheFolderIsRead) {
    const Bytes full = makeData(DataKind::Text, kCabBlockMax, 5);
    const Bytes small = makeData(DataKind::Text, 100, 6);
    auto refer = [](unsigned length, unsigned distance) {
        return BitWriter().header(true, 1).fixedMatch(length, distance).fixedSymbol(256).block();
    };
    struct Case {
        const char *name;
        std::vector<Bytes> before; // blocks decoded first; nullopt-like empty = reset
        Bytes block;
        int expected;
    };
    const Bytes resetMark;
    const std::vector<Case> cases = {
        {"first block of the first folder", {}, refer(3, 1), decDataError},
        {"first block after a reset",
         {BitWriter().stored(true, full).block(), resetMark},
         refer(3, 1),
         decDataError},
        {"after a short block, within it",
         {BitWriter().stored(true, small).block()},
         refer(100, 32768),
         decOk},
        {"after a short block, beyond it",
         {BitWriter().stored(true, small).block()},
         refer(3, 32000),
         decDataError},
        {"after a short block, running past it",
         {BitWriter().stored(true, small).block()},
         refer(101, 32768),
         decDataError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Decoder decoder;
        for (const Bytes &b : c.before) {
            uint32_t produced = 0;
            ASSERT_EQ(b.empty() ? decoder.reset() : decoder.decode(b, kCabBlockMax, produced),
                      decOk);
        }
        uint32_t produced = 0;
        EXPECT_EQ(decoder.decode(c.block, kCabBlockMax, produced), c.expected);
    }
}

TEST(MszipWindow, OutputStopsAtTheLimitMidMatch) {
    // A final block that would make 'a' + 200 * 258 bytes.
    BitWriter w;
    w.header(true, 1).fixedLiteral('a');
    for (int i = 0; i < 200; ++i)
        w.fixedMatch(258, 1);
    const Bytes block = w.fixedSymbol(256).block();
    for (uint32_t request : {32768u, 1001u, 1u}) {
        Decoder decoder;
        std::fill(decoder.buffer().begin(), decoder.buffer().end(), 0xEE);
        uint32_t produced = 0;
        ASSERT_EQ(decoder.decode(block, request, produced), decOk);
        EXPECT_EQ(produced, request);
        EXPECT_EQ(std::count(decoder.buffer().begin(), decoder.buffer().end(), 'a'),
                  static_cast<std::ptrdiff_t>(request));
    }
}

} // namespace
