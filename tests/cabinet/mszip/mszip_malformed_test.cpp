// Hand-made blocks: the corners of the format that zlib never produces, every
// way a block can be malformed, references into the previous block through
// the shared buffer, and damaged zlib blocks checked against zlib's inflate.
#include "mszip_test_support.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace mszip_test;

namespace {

// One named case. make builds the block only when the loop reaches it, under that case's
// SCOPED_TRACE.
struct BlockCase {
    const char *name;
    std::function<Bytes()> make;
};

// A small dynamic code: 'a' 1 bit, end of block and length 3 (symbol 257)
// 2 bits each; one distance code of 1 bit (distance 1).
std::vector<uint8_t> smallLitLen() {
    // The lengths 1, 2 and 2 fill the code space exactly (1/2 + 1/4 + 1/4). 258 entries reach
    // symbol 257, the one length code used.
    std::vector<uint8_t> l(258, 0);
    l['a'] = 1;
    l[256] = 2;
    l[257] = 2;
    return l;
}

// "a" then a match of length 3 at distance 1: "aaaa".
Bytes writeSmallBlock(const DynamicHeader &h, const std::vector<uint8_t> &litLen,
                      const std::vector<uint8_t> &dist) {
    BitWriter w;
    h.write(w, true);
    writeSymbol(w, litLen, 'a');
    writeSymbol(w, litLen, 257);
    // Distance symbol 0 is distance 1, so the length-3 match repeats the 'a' three times.
    writeSymbol(w, dist, 0);
    writeSymbol(w, litLen, 256);
    return w.block();
}

Bytes smallDynamicBlock(const std::function<void(DynamicHeader &)> &spoil = {},
                        std::vector<uint8_t> litLen = smallLitLen(),
                        std::vector<uint8_t> dist = {1}) {
    DynamicHeader h;
    // The header's counts follow the vectors: 258 and 1, unless a caller passes others.
    h.litLenCount = static_cast<unsigned>(litLen.size());
    h.distCount = static_cast<unsigned>(dist.size());
    std::vector<uint8_t> all = litLen;
    all.insert(all.end(), dist.begin(), dist.end());
    h.sendLengths(all);
    // The spoil hook edits the header after its lengths are encoded. The corruption therefore
    // changes only what the decoder reads, while the data symbols keep using the intended codes.
    if (spoil) spoil(h);
    return writeSmallBlock(h, litLen, dist);
}

TEST(MszipHandMade, CornersOfTheFormatDecode) {
    const Bytes abc{'a', 'b', 'c'};
    const std::vector<std::pair<BlockCase, std::string>> cases = {
        {{"stored then fixed",
          [&] {
              BitWriter w;
              // A non-final stored block comes before a final fixed block, so the decoder must
              // carry on after the first block and append de.
              w.stored(false, abc).header(true, 1).fixedLiteral('d').fixedLiteral('e');
              return w.fixedSymbol(256).block();
          }},
         "abcde"},
        {{"empty stored blocks around data",
          [&] {
              // Empty stored blocks must add nothing and, since they are not final, must not stop
              // decoding.
              return BitWriter().stored(false, {}).stored(false, abc).stored(true, {}).block();
          }},
         "abc"},
        {{"overlapping match and longest match",
          [] {
              BitWriter w;
              // After ab, length 10 at distance 2 reads bytes it is writing, giving abababababab.
              // Then 258, deflate's longest length, at distance 1 repeats the final b.
              w.header(true, 1).fixedLiteral('a').fixedLiteral('b').fixedMatch(10, 2);
              return w.fixedMatch(258, 1).fixedSymbol(256).block();
          }},
         "abababababab" + std::string(258, 'b')},
        {{"dynamic code, lone one-bit distance code", [] { return smallDynamicBlock(); }}, "aaaa"},
        {{"leading repeat code repeats zeros",
          [] {
              return smallDynamicBlock([](DynamicHeader &h) {
                  // Lengths of symbols 0..2 were sent as a run of 17; a 16
                  // at the very start means the same three zeros.
                  ASSERT_EQ(h.lengthSymbols.front().first, 18u);
                  // Lowering the extra-bits value of the first 18 by three and putting a 16 with
                  // extra value 0 (three repeats) in front keeps the number of lengths the same.
                  h.lengthSymbols.front().second -= 3;
                  h.lengthSymbols.insert(h.lengthSymbols.begin(), {16, 0});
              });
          }},
         "aaaa"},
        {{"literals only, empty distance code",
          [] {
              // 257 literal/length entries is the smallest count the header allows, and two
              // one-bit codes form a complete code. The lone zero distance length leaves the
              // distance code empty, which is allowed while no match uses it.
              std::vector<uint8_t> litLen(257, 0);
              litLen['a'] = 1;
              litLen[256] = 1;
              DynamicHeader h;
              std::vector<uint8_t> all = litLen;
              all.push_back(0);
              h.sendLengths(all);
              BitWriter w;
              h.write(w, true);
              writeSymbol(w, litLen, 'a');
              writeSymbol(w, litLen, 'a');
              writeSymbol(w, litLen, 256);
              return w.block();
          }},
         "aa"},
        {{"trailing bytes after the final block are ignored",
          [&] {
              Bytes b = BitWriter().stored(true, abc).block();
              // The final stored block ends the stream, so the 0xFF bytes after it are not read as
              // another block.
              b.insert(b.end(), {0xFF, 0xFF, 0xFF});
              return b;
          }},
         "abc"},
    };
    // Each case gets a new Decoder, and its output is read from the start of the buffer.
    for (const auto &[c, expected] : cases) {
        SCOPED_TRACE(c.name);
        Decoder decoder;
        uint32_t produced = 0;
        ASSERT_EQ(decoder.decode(c.make(), kCabBlockMax, produced), decOk);
        EXPECT_EQ(std::string(decoder.buffer().begin(), decoder.buffer().begin() + produced),
                  expected);
    }
}

TEST(MszipHandMade, MalformedBlocksFailWithDataError) {
    const Bytes abc{'a', 'b', 'c'};
    // Every case must fail with decDataError. The cases are: too short for the CK signature; a
    // wrong signature; block type 3; bad stored headers; streams that end early; fixed symbols 286
    // and 287; distances 30 and 31; a distance before the folder's first byte; counts past 286 and
    // 30; lengths that over- or under-fill their code; and runs past the announced count.
    const std::vector<BlockCase> cases = {
        {"empty block", [] { return Bytes{}; }},
        {"one byte", [] { return Bytes{'C'}; }},
        {"no CK",
         [&] {
             // Only the second signature byte changes, so the signature check alone must reject
             // the block.
             Bytes b = BitWriter().stored(true, abc).block();
             b[1] = 'J';
             return b;
         }},
        {"CK and nothing else",
         [] {
             // Nothing follows the signature, not even a block header.
             return Bytes{'C', 'K'};
         }},
        {"block type 3", [] { return BitWriter().header(true, 3).bits(0, 16).block(); }},
        {"stored length complement mismatch",
         [] { return BitWriter().storedHeader(true, 3, 0xFFFD).bits(0x636261, 24).block(); }},
        {"stored length beyond input",
         [] { return BitWriter().storedHeader(true, 4, 0xFFFB).bits(0x636261, 24).block(); }},
        {"stored header cut short",
         [] { return BitWriter().header(true, 0).byte(3).byte(0).block(); }},
        {"fixed block cut before its end code",
         [] { return BitWriter().header(true, 1).fixedLiteral('a').fixedLiteral('b').block(); }},
        {"non-final block and nothing after it",
         [] { return BitWriter().header(false, 1).fixedLiteral('a').fixedSymbol(256).block(); }},
        {"fixed literal/length symbol 286",
         [] { return BitWriter().header(true, 1).fixedSymbol(286).bits(0, 16).block(); }},
        {"fixed literal/length symbol 287",
         [] { return BitWriter().header(true, 1).fixedSymbol(287).bits(0, 16).block(); }},
        {"fixed distance symbol 30",
         [] {
             BitWriter w;
             // Symbol 257 is length 3, which must be followed by a 5-bit distance symbol. 30 is
             // past the last valid one, 29.
             w.header(true, 1).fixedLiteral('a').fixedSymbol(257).fixedDistanceSymbol(30);
             return w.bits(0, 16).block();
         }},
        {"fixed distance symbol 31",
         [] {
             BitWriter w;
             w.header(true, 1).fixedLiteral('a').fixedSymbol(257).fixedDistanceSymbol(31);
             return w.bits(0, 16).block();
         }},
        {"distance before the folder's first byte",
         [] {
             // On a fresh decoder, distance 3 after two bytes points one byte before the folder's
             // first output.
             BitWriter w;
             w.header(true, 1).fixedLiteral('a').fixedLiteral('b').fixedMatch(3, 3);
             return w.fixedSymbol(256).block();
         }},
        {"287 literal/length codes",
         [] { return smallDynamicBlock([](DynamicHeader &h) { h.litLenCount = 287; }); }},
        {"288 literal/length codes",
         [] { return smallDynamicBlock([](DynamicHeader &h) { h.litLenCount = 288; }); }},
        {"31 distance codes",
         [] { return smallDynamicBlock([](DynamicHeader &h) { h.distCount = 31; }); }},
        {"32 distance codes",
         [] { return smallDynamicBlock([](DynamicHeader &h) { h.distCount = 32; }); }},
        {"over-subscribed code-length code",
         [] { return smallDynamicBlock([](DynamicHeader &h) { h.precodeLengths[18] = 4; }); }},
        {"incomplete code-length code",
         [] { return smallDynamicBlock([](DynamicHeader &h) { h.precodeLengths[3] = 0; }); }},
        {"code-length code of zero lengths",
         [] { return smallDynamicBlock([](DynamicHeader &h) { h.precodeLengths.fill(0); }); }},
        {"over-subscribed literal/length code",
         [] {
             // A second one-bit code makes the sum 1/2 + 1/2 + 1/4 + 1/4 = 3/2.
             auto l = smallLitLen();
             l['b'] = 1;
             return smallDynamicBlock(nullptr, l);
         }},
        {"incomplete literal/length code",
         [] {
             // Without symbol 257, only 3/4 of the code space is used.
             auto l = smallLitLen();
             l[257] = 0;
             return smallDynamicBlock(nullptr, l);
         }},
        {"over-subscribed distance code",
         [] {
             // Three one-bit distance codes sum to 3/2.
             return smallDynamicBlock(nullptr, smallLitLen(), {1, 1, 1});
         }},
        {"incomplete distance code", [] { return smallDynamicBlock(nullptr, smallLitLen(), {2}); }},
        {"match with an empty distance code",
         [] { return smallDynamicBlock(nullptr, smallLitLen(), {0}); }},
        {"repeat code 16 past the code count",
         [] {
             // Replacing the last length symbol with a run makes the runs yield more lengths than
             // litLenCount + distCount.
             return smallDynamicBlock([](DynamicHeader &h) {
                 h.lengthSymbols.back() = {16, 3}; // 6 repeats for the last length
             });
         }},
        {"zero run 17 past the code count",
         [] {
             return smallDynamicBlock([](DynamicHeader &h) { h.lengthSymbols.back() = {17, 0}; });
         }},
        {"zero run 18 past the code count",
         [] {
             // 138 zeros, the longest 18 run, far past the count.
             return smallDynamicBlock([](DynamicHeader &h) { h.lengthSymbols.back() = {18, 127}; });
         }},
    };
    // A fresh decoder per case, so one failure cannot affect the next case.
    for (const BlockCase &c : cases) {
        SCOPED_TRACE(c.name);
        Decoder decoder;
        uint32_t produced = 12345;
        EXPECT_EQ(decoder.decode(c.make(), kCabBlockMax, produced), decDataError);
    }
}

// A two-block folder whose second block is hand-made: the first block fills
// the buffer, the second refers back into it. `expected` follows the
// byte-by-byte rule: source = position - distance, read circularly over the
// 32768-byte buffer.
Bytes referenceSecondBlock(const Bytes &first, const std::vector<std::array<unsigned, 2>> &ops) {
    // The model writes the second block from position 0 over the first block's bytes. A source
    // index not yet reached still holds the previous block's byte there.
    Bytes window = first;
    window.resize(kCabBlockMax);
    size_t pos = 0;
    for (auto [length, distance] : ops) {
        // Distance 0 marks a literal, whose byte is carried in the length slot.
        if (distance == 0) {
            window[pos++] = static_cast<uint8_t>(length);
            continue;
        }
        // Copying one byte at a time lets an overlapping match read bytes it has just written. For
        // example, at pos 0, distance 1 reads index 32767, the previous block's last byte.
        for (unsigned k = 0; k < length; ++k, ++pos)
            window[pos] = window[(pos + kCabBlockMax - distance) % kCabBlockMax];
    }
    // Only the second block's bytes are returned.
    window.resize(pos);
    return window;
}

// Decodes `first` (stored) and then a fixed block made of the program; the
// second block must come out as the byte-by-byte rule makes it.
void checkSecondBlock(const Bytes &first, const std::vector<std::array<unsigned, 2>> &program) {
    // Program entries {byte, 0} become fixed literals and {length, distance} become fixed matches,
    // all in one final block ended by symbol 256.
    BitWriter w;
    w.header(true, 1);
    for (auto [a, distance] : program)
        distance == 0 ? w.fixedLiteral(static_cast<uint8_t>(a)) : w.fixedMatch(a, distance);
    const Bytes second = w.fixedSymbol(256).block();

    Decoder decoder;
    Bytes out;
    // The first block is stored and marked final, yet its bytes still serve as history for the
    // second. The second block's output follows the first 32768 bytes in out.
    ASSERT_EQ(decoder.decodeFolder({BitWriter().stored(true, first).block(), second}, out), decOk);
    const Bytes expected = referenceSecondBlock(first, program);
    EXPECT_TRUE(Bytes(out.begin() + kCabBlockMax, out.end()) == expected);
}

TEST(MszipWindow, ReferencesReachIntoThePreviousBlock) {
    // Random bytes make any wrong source index show up as a mismatch.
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
    // There are 46 lengths: 3 to 40, then values around 64 and 256 up to 258. With one literal
    // each, the second block is 2181 bytes, well inside one block.
    for (unsigned l = 3; l <= 40; ++l)
        lengths.push_back(l);
    for (unsigned l : {63u, 64u, 65u, 100u, 255u, 256u, 257u, 258u})
        lengths.push_back(l);
    // Distances below the length make the copy overlap itself. 32768 reaches the previous block's
    // byte at the same position.
    for (unsigned distance : {1u,  2u,  3u,  4u,  5u,  6u,  7u,   8u,   9u,    15u,   16u,
                              17u, 31u, 32u, 33u, 64u, 65u, 257u, 300u, 4000u, 32768u}) {
        SCOPED_TRACE(distance);
        std::vector<std::array<unsigned, 2>> program;
        for (unsigned l : lengths) {
            // The literal cycles through A to Z so that neighbouring matches stay apart.
            program.push_back({static_cast<unsigned>('A' + program.size() % 26), 0});
            program.push_back({l, distance});
        }
        checkSecondBlock(first, program);
    }
}

TEST(MszipWindow, NothingBeforeTheFolderIsRead) {
    const Bytes full = makeData(DataKind::Text, kCabBlockMax, 5);
    const Bytes small = makeData(DataKind::Text, 100, 6);
    // refer makes a final fixed block holding one match and the end code.
    auto refer = [](unsigned length, unsigned distance) {
        return BitWriter().header(true, 1).fixedMatch(length, distance).fixedSymbol(256).block();
    };
    struct Case {
        const char *name;
        std::vector<Bytes> before; // blocks decoded first; nullopt-like empty = reset
        Bytes block;
        int expected;
    };
    // An empty Bytes in before means a reset call instead of a block.
    const Bytes resetMark;
    // By the circular rule, after a 100-byte block, distance 32768 at position p reads index p. So
    // length 100 stays within indices 0 to 99, but length 101 reaches index 100. Distance 32000 at
    // position 0 reads index 768, and distance 1 at position 0 reads 32767. None of these
    // beyond-the-data indices has been written by the folder, either at its start or after a
    // reset.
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
            // Each earlier block must decode, and each reset must succeed.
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
    // One literal then 200 matches of 258 at distance 1 would make 51601 bytes of a, more than a
    // block.
    w.header(true, 1).fixedLiteral('a');
    for (int i = 0; i < 200; ++i)
        w.fixedMatch(258, 1);
    const Bytes block = w.fixedSymbol(256).block();
    // 32768 stops inside the 128th match (1 + 127 × 258 = 32767), and 1001 stops inside the fourth
    // match (1 + 3 × 258 = 775). A request of 1 stops right after the literal.
    for (uint32_t request : {32768u, 1001u, 1u}) {
        Decoder decoder;
        std::fill(decoder.buffer().begin(), decoder.buffer().end(), 0xEE);
        uint32_t produced = 0;
        ASSERT_EQ(decoder.decode(block, request, produced), decOk);
        EXPECT_EQ(produced, request);
        // Every produced byte is a and the rest keeps its 0xEE fill. So the count of a equals the
        // request exactly, and the result is still decOk.
        EXPECT_EQ(std::count(decoder.buffer().begin(), decoder.buffer().end(), 'a'),
                  static_cast<std::ptrdiff_t>(request));
    }
}

// zlib's verdict on one block decoded after `previous` (empty for the first).
struct ZlibVerdict {
    bool complete = false;   // reached the end of the final block
    bool needsInput = false; // ran out of input before that
    Bytes out;
};

// Raw deflate (window bits -15) is used because the two signature bytes are skipped. The previous
// block becomes the dictionary so that distances into it resolve.
ZlibVerdict inflateWithZlib(const Bytes &block, const Bytes &previous) {
    ZlibVerdict v;
    z_stream z{};
    inflateInit2(&z, -15);
    if (!previous.empty())
        inflateSetDictionary(&z, previous.data(), static_cast<uInt>(previous.size()));
    // 300 bytes of room past a block let zlib show when a stream would make more than kCabBlockMax
    // bytes.
    v.out.resize(kCabBlockMax + 300);
    z.next_in = const_cast<uint8_t *>(block.data() + 2);
    z.avail_in = static_cast<uInt>(block.size() - 2);
    z.next_out = v.out.data();
    z.avail_out = static_cast<uInt>(v.out.size());
    // A single call with all the input. Z_SYNC_FLUSH returns once the input or the output runs
    // out.
    const int r = inflate(&z, Z_SYNC_FLUSH);
    v.complete = r == Z_STREAM_END;
    // Input used up without reaching the stream end means the block was cut short. Any other code,
    // such as Z_DATA_ERROR, leaves both flags false.
    v.needsInput = (r == Z_OK || r == Z_BUF_ERROR) && z.avail_in == 0;
    v.out.resize(z.total_out);
    inflateEnd(&z);
    return v;
}

TEST(MszipDamage, DamagedBlocksAgreeWithZlibAndStayInBounds) {
    const Bytes data = makeData(DataKind::Text, 2 * kCabBlockMax, 9);
    const Bytes previous(data.begin(), data.begin() + kCabBlockMax);
    std::mt19937 rng(11);
    for (const Compression how :
         {Compression{"fixed", 6, Z_FIXED}, Compression{"default", 6, Z_DEFAULT_STRATEGY},
          Compression{"stored", 0, Z_DEFAULT_STRATEGY}}) {
        SCOPED_TRACE(how.name);
        const std::vector<Bytes> blocks = compressFolder(data, how);
        Decoder decoder;
        uint32_t produced = 0;
        ASSERT_EQ(decoder.decode(blocks[0], kCabBlockMax, produced), decOk);
        // A copy of the buffer after block 0, the history every damaged block is decoded against.
        const Bytes window = decoder.buffer();

        auto check = [&](const Bytes &damaged, const std::string &what) {
            // Restoring the buffer undoes what the last damaged decode wrote, so each check sees
            // the same history zlib gets from previous.
            std::copy(window.begin(), window.end(), decoder.buffer().begin());
            uint32_t produced = 0;
            const int result = decoder.decode(damaged, kCabBlockMax, produced);
            ASSERT_TRUE(result == decOk || result == decDataError) << what;
            const ZlibVerdict zlib = inflateWithZlib(damaged, previous);
            // Only a complete zlib result within one block fixes the decoder's output. When zlib
            // reports an error, either result is allowed.
            if (zlib.complete && zlib.out.size() <= kCabBlockMax) {
                ASSERT_EQ(result, decOk) << what;
                ASSERT_EQ(produced, zlib.out.size()) << what;
                ASSERT_TRUE(std::equal(zlib.out.begin(), zlib.out.end(), decoder.buffer().begin()))
                    << what;
            }
            // Running out of input before a full block must be a data error.
            if (zlib.needsInput && zlib.out.size() < kCabBlockMax) {
                ASSERT_EQ(result, decDataError) << what;
            }
        };
        const Bytes &block = blocks[1];
        // Prefixes start at 2 bytes with a step of 1 + cut / 64: single steps up to cut 63, then
        // steps of 2, 3 and so on.
        for (size_t cut = 2; cut < block.size(); cut += 1 + cut / 64)
            check(Bytes(block.begin(), block.begin() + cut), "cut at " + std::to_string(cut));
        for (int i = 0; i < 400; ++i) {
            Bytes damaged = block;
            const int flips = 1 + static_cast<int>(rng() % 3);
            // One to three bit flips, never in the first two bytes, so the signature survives.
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
            // Whatever the input bytes, a success may not report more than a block of output.
            ASSERT_LE(produced, kCabBlockMax);
        }
    }
}

} // namespace
