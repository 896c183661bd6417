// LZX compressor of the cabinet writer, also the source of test streams and
// fuzzing seeds. It produces the stream a cabinet folder carries: one data block of compressed bytes per frame of output
// (32768 bytes unless told otherwise), each data block starting on a fresh
// 16-bit boundary. Verbatim, aligned-offset and uncompressed blocks, all
// window sizes from 2^15 to 2^21, and optional E8 call translation.
//
// Three ways in: `compressFolder` is the writer's production compressor;
// `compress` parses real data the same way but cuts blocks of the kinds and
// size the options give (for tests of each block kind); `encodePlan` writes
// exactly the blocks, literals and matches it is given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace lzxenc {

enum class BlockKind { Verbatim = 1, Aligned = 2, Uncompressed = 3 };

// A literal byte (length 0) or a match of `length` bytes from `distance` back.
struct Token {
    uint32_t length = 0;
    uint32_t value = 0; // the byte of a literal, the distance of a match

    static Token literal(uint8_t byte) { return {0, byte}; }
    static Token match(uint32_t length, uint32_t distance) { return {length, distance}; }
};

struct PlanBlock {
    BlockKind kind = BlockKind::Verbatim;
    // The block's output. In an uncompressed block the tokens only say which
    // bytes it carries (matches of any length are allowed there).
    std::vector<Token> tokens;
    // Uncompressed blocks: the repeated offsets written in the header, which
    // the stream adopts; by default the current ones.
    std::optional<std::array<uint32_t, 3>> repeats;
};

struct Options {
    int windowBits = 15;
    // Non-zero: the stream's header announces E8 translation with this file
    // size. `compress` then translates its input before matching;
    // `encodePlan` only writes the header (its tokens are the stored bytes).
    uint32_t e8FileSize = 0;
    // `compress` only: block kinds, used in turn, and the output bytes per block.
    std::vector<BlockKind> kinds = {BlockKind::Verbatim};
    uint32_t blockSize = 1u << 16;
    // Write a verbatim or aligned block as an uncompressed one when coding
    // would not make it smaller (as incompressible data calls for).
    bool storeIncompressible = false;
    // Output bytes per data block (per decompress call).
    uint32_t frameSize = 32768;
};

struct Encoded {
    std::vector<std::vector<uint8_t>> blocks; // compressed bytes per data block
    std::vector<uint32_t> outputSizes;        // output bytes per data block
    std::vector<uint8_t> output;              // what decoding must give back
    // Uncompressed-block headers whose size field ended exactly on a word
    // boundary, so that a whole padding word followed (an edge tests look for).
    uint32_t fullPadWords = 0;
};

Encoded compress(const std::vector<uint8_t> &data, const Options &options);

// The writer's LZX folders: `data` compressed with a window of 2^windowBits
// (15..21) into data blocks of 32768 output bytes each. Lazy hash-chain
// parsing with repeated offsets, blocks split where the statistics change,
// each block verbatim, aligned-offset or uncompressed, whichever is
// smallest, and E8 translation when the data looks like x86 code. Memory:
// the input (and a translated copy for x86 code), about 4 bytes per window byte for the match
// finder, and the symbols of one block (at most 1 MB of output). `output` is left empty.
Encoded compressFolder(const std::vector<uint8_t> &data, int windowBits);
Encoded encodePlan(const std::vector<PlanBlock> &plan, const Options &options);

} // namespace lzxenc
