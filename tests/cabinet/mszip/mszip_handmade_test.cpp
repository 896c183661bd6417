// Hand-made blocks: the corners of the format that zlib never produces and
// every way a block can be malformed.
#include "mszip_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mszip_test;

namespace {

// One named case. make builds its block only when the test loop reaches it, under that case's
// SCOPED_TRACE.
struct BlockCase {
    const char *name;
    std::function<Bytes()> make;
};

// A small dynamic code: 'a' 1 bit, end of block and length 3 (symbol 257)
// 2 bits each; one distance code of 1 bit (distance 1).
std::vector<uint8_t> smallLitLen() {
    // 258 entries reach symbol 257, the one length code used. The lengths 1, 2 and 2 fill the code
    // space exactly (1/2 + 1/4 + 1/4 = 1), so only deliberate edits make the code invalid.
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
    // Distance symbol 0 stands for distance 1, so the length-3 match copies the 'a' just written
    // three times.
    writeSymbol(w, dist, 0);
    writeSymbol(w, litLen, 256);
    return w.block();
}

Bytes smallDynamicBlock(const std::function<void(DynamicHeader &)> &spoil = {},
                        std::vector<uint8_t> litLen = smallLitLen(),
                        std::vector<uint8_t> dist = {1}) {
    DynamicHeader h;
    // The counts come from the vectors, 258 and 1 by default, so the header announces exactly the
    // lengths that sendLengths encodes.
    h.litLenCount = static_cast<unsigned>(litLen.size());
    h.distCount = static_cast<unsigned>(dist.size());
    std::vector<uint8_t> all = litLen;
    all.insert(all.end(), dist.begin(), dist.end());
    h.sendLengths(all);
    // spoil runs after the lengths are encoded and before anything is written. A case can
    // therefore corrupt the header while the data symbols that follow still use the intended
    // codes.
    if (spoil) spoil(h);
    return writeSmallBlock(h, litLen, dist);
}

TEST(MszipHandMade, CornersOfTheFormatDecode) {
    const Bytes abc{'a', 'b', 'c'};
    const std::vector<std::pair<BlockCase, std::string>> cases = {
        {{"stored then fixed",
          [&] {
              BitWriter w;
              // The stored block is not final, so decoding must go on into the fixed block and put
              // de after abc in the same buffer.
              w.stored(false, abc).header(true, 1).fixedLiteral('d').fixedLiteral('e');
              return w.fixedSymbol(256).block();
          }},
         "abcde"},
        {{"empty stored blocks around data",
          [&] {
              // Zero-length stored blocks must add nothing. Only the last one is final, so the
              // empty ones before it must not end the decode.
              return BitWriter().stored(false, {}).stored(false, abc).stored(true, {}).block();
          }},
         "abc"},
        {{"overlapping match and longest match",
          [] {
              BitWriter w;
              // After ab, length 10 at distance 2 reads bytes it is writing, which gives twelve
              // bytes of abab... The 258-byte match at distance 1 then repeats the last b; 258 is
              // the longest length deflate encodes.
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
                  // Taking 3 from the extra-bits value of the leading 18 shortens its zero run by
                  // three. A 16 with extra value 0 means three repeats, so the total number of
                  // lengths stays the same.
                  h.lengthSymbols.front().second -= 3;
                  h.lengthSymbols.insert(h.lengthSymbols.begin(), {16, 0});
              });
          }},
         "aaaa"},
        {{"literals only, empty distance code",
          [] {
              // 257 is the fewest literal/length entries a dynamic header can send. 'a' and end of
              // block take one bit each, which is a complete code. The single zero distance length
              // leaves the distance code empty, which is valid while no match is written.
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
        {{"codes of every length up to 15 bits",
          [] {
              // Literals 'A'..'N' take 1..14 bits, end of block and length 3
              // take 15; distances 1 and 2 take 15 bits, the others 1..14.
              std::vector<uint8_t> litLen(258, 0), dist(16, 0);
              // The lengths 1 to 14 plus two of 15 sum to 1/2 + ... + 1/2^14 + 2/2^15 = 1. Both
              // codes are therefore complete and reach the 15-bit maximum.
              for (unsigned i = 0; i < 14; ++i) {
                  litLen['A' + i] = static_cast<uint8_t>(i + 1);
                  dist[2 + i] = static_cast<uint8_t>(i + 1);
              }
              litLen[256] = litLen[257] = dist[0] = dist[1] = 15;
              DynamicHeader h;
              h.litLenCount = 258;
              h.distCount = 16;
              std::vector<uint8_t> all = litLen;
              all.insert(all.end(), dist.begin(), dist.end());
              h.sendLengths(all);
              BitWriter w;
              h.write(w, true);
              for (unsigned i = 0; i < 14; ++i)
                  writeSymbol(w, litLen, 'A' + i);
              // After ABCDEFGHIJKLMN, length 3 at distance 1 gives NNN. At distance 2 the match
              // copies N, N and the N it has just written, so seven N end the output.
              for (unsigned distanceSymbol : {0u, 1u}) {
                  writeSymbol(w, litLen, 257);
                  writeSymbol(w, dist, distanceSymbol);
              }
              writeSymbol(w, litLen, 256);
              return w.block();
          }},
         "ABCDEFGHIJKLMNNNNNNN"},
        {{"trailing bytes after the final block are ignored",
          [&] {
              Bytes b = BitWriter().stored(true, abc).block();
              // The stored block is final, so the decoder stops before the three 0xFF bytes.
              b.insert(b.end(), {0xFF, 0xFF, 0xFF});
              return b;
          }},
         "abc"},
    };
    // A fresh Decoder for each case keeps history from an earlier case out of reach. The expected
    // text is compared with the first produced bytes of the buffer.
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
    // Each case breaks one rule. The cases are: input too short for the signature; a wrong
    // signature; block type 3; bad stored headers; streams that end early; fixed symbols 286 and
    // 287; distances 30 and 31; a distance before the folder's first byte; header counts past 286
    // and 30; code lengths that over- or under-fill their code; and length runs that overshoot the
    // announced count.
    const std::vector<BlockCase> cases = {
        {"empty block", [] { return Bytes{}; }},
        {"one byte", [] { return Bytes{'C'}; }},
        {"no CK",
         [&] {
             // Only the second signature byte changes and the deflate data is intact, so the
             // signature check alone must reject the block.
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
             // Symbol 257 is length 3 and must be followed by a 5-bit distance symbol. 30 lies
             // past the last valid one, 29.
             BitWriter w;
             w.header(true, 1).fixedLiteral('a').fixedSymbol(257).fixedDistanceSymbol(30);
             return w.bits(0, 16).block();
         }},
        {"fixed distance symbol 31",
         [] {
             // 31 is the other 5-bit distance value that deflate leaves unused.
             BitWriter w;
             w.header(true, 1).fixedLiteral('a').fixedSymbol(257).fixedDistanceSymbol(31);
             return w.bits(0, 16).block();
         }},
        {"distance before the folder's first byte",
         [] {
             // On a fresh decoder with no earlier block, distance 3 after two bytes points one
             // byte before the folder's first output.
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
             // A second one-bit code makes the sum 1/2 + 1/2 + 1/4 + 1/4 = 3/2, more than the code
             // space holds.
             auto l = smallLitLen();
             l['b'] = 1;
             return smallDynamicBlock(nullptr, l);
         }},
        {"incomplete literal/length code",
         [] {
             // Without symbol 257, the codes cover only 1/2 + 1/4 = 3/4 of the code space.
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
             // A 17 with extra value 0 is a run of three zeros, again past the announced count.
             return smallDynamicBlock([](DynamicHeader &h) { h.lengthSymbols.back() = {17, 0}; });
         }},
        {"zero run 18 past the code count",
         [] {
             // An 18 with extra value 127 is the longest run, 138 zeros.
             return smallDynamicBlock([](DynamicHeader &h) { h.lengthSymbols.back() = {18, 127}; });
         }},
    };
    // Each case gets a new Decoder, so no failure leaves state that a later case could depend on.
    for (const BlockCase &c : cases) {
        SCOPED_TRACE(c.name);
        Decoder decoder;
        uint32_t produced = 12345;
        EXPECT_EQ(decoder.decode(c.make(), kCabBlockMax, produced), decDataError);
    }
}

} // namespace
