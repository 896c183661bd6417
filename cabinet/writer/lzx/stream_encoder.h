// Writes LZX blocks one after another into frames: the stream header, block
// headers, the trees (as differences from the previous block's lengths,
// through pretrees), literals and matches with their position slots, and
// uncompressed blocks with their repeated offsets and padding.
#pragma once

#include "frame_writer.h"
#include "huffman_code.h"
#include "lzx_encoder.h"

#include <array>
#include <optional>
#include <vector>

namespace lzxenc {

class StreamEncoder {
public:
    // `stream` holds every output byte of the stream (as the window sees
    // them); blocks are written over consecutive pieces of it.
    StreamEncoder(const Options &options, const std::vector<uint8_t> &stream);

    // The block over stream bytes [start, start + size); `tokens` cover them
    // exactly (ignored for uncompressed blocks). Matches that cross a frame end
    // are split there.
    void writeBlock(BlockKind kind, const std::vector<Token> &tokens, size_t start, uint32_t size,
                    const std::optional<std::array<uint32_t, 3>> &repeats);

    // The block in the cheapest form: aligned-offset when the aligned tree
    // saves more than it costs, else verbatim, and uncompressed when coding
    // would not make it smaller.
    void writeBestBlock(const std::vector<Token> &tokens, size_t start, uint32_t size);

    // The data blocks written (Encoded::output is left empty).
    Encoded finish();

private:
    struct Symbol {
        uint32_t output;   // bytes of output
        int main;          // main-tree symbol
        int length = -1;   // length-tree symbol, -1 for none
        int extraBits = 0; // verbatim extra bits (aligned: the part above the low 3)
        uint32_t extra = 0;
        int aligned = -1; // aligned-tree symbol, -1 for none
    };

    // A verbatim or aligned block before it is written: its symbols and codes.
    struct CodedBlock {
        std::vector<Symbol> symbols;
        huffman::HuffmanCode main, length, aligned;
        uint64_t bits = 0; // of the symbols alone
    };

    void writeBlockHeader(BlockKind kind, uint32_t size);
    // Verbatim or aligned as asked; with `chooseKind`, aligned only where it
    // pays (the kind chosen is returned in `kind`).
    CodedBlock codeBlock(BlockKind &kind, bool chooseKind, const std::vector<Token> &tokens,
                         size_t start);
    void writeEither(BlockKind kind, bool chooseKind, const std::vector<Token> &tokens,
                     size_t start, uint32_t size,
                     const std::optional<std::array<uint32_t, 3>> &repeats);
    void writeCoded(BlockKind kind, const CodedBlock &block);
    void writeUncompressed(size_t start, uint32_t size,
                           const std::optional<std::array<uint32_t, 3>> &repeats);
    Symbol matchSymbol(uint32_t length, uint32_t distance);
    void writeLengths(const std::vector<uint8_t> &lengths, const std::vector<uint8_t> &previous,
                      size_t first, size_t end);

    Options options_;
    const std::vector<uint8_t> &stream_;
    FrameWriter writer_;
    std::vector<uint32_t> slotBase_;
    std::vector<int> slotBits_;
    int slotCount_ = 0;
    std::array<uint32_t, 3> repeats_ = {1, 1, 1};
    std::vector<uint8_t> mainLengths_, lengthLengths_;
    bool firstBlock_ = true;
    bool padPending_ = false;
    uint32_t fullPadWords_ = 0;
};

} // namespace lzxenc
