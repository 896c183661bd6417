/*
 * Turns tokens into an LZX stream written through a FrameWriter, one block at a time in stream
 * order, then hands back the frames in `finish`. For a coded block, codeBlock maps tokens to
 * symbols, splitting matches at frame ends, builds the Huffman codes and counts their bits.
 * writeEither then writes the block coded or falls back to an uncompressed one, and writeCoded
 * sends the trees through the pretree and then the symbols. Between blocks the encoder keeps the
 * three repeated offsets (which matchSymbol moves as it codes), the last coded trees' lengths (the
 * next trees are written as differences from them), a pending pad byte and whether the stream
 * header is still due, so blocks must come in output order.
 */
#include "stream_encoder.h"

#include "huffman_code.h"

#include <algorithm>
#include <stdexcept>

namespace lzxenc {
namespace {

constexpr int kLiterals = 256;
// The 249 length-tree symbols cover match lengths 9..257 (symbol = length - 9), the lengths that
// main-symbol header 7 leaves to this tree.
constexpr int kLengthSymbols = 249;
constexpr int kAlignedSymbols = 8;
constexpr int kPretreeSymbols = 20;

// A pretree item: a symbol and the bits that follow it.
struct PretreeItem {
    int symbol;
    // `bits` and `value` hold the run count written after symbols 17, 18 and 19; a plain
    // difference symbol has none.
    int bits = 0;
    uint32_t value = 0;
    int second = -1; // symbol 19 carries a further difference symbol
};

// Lengths are at most 16, so previous - length lies in -16..16 and the result in 0..16. For
// example, previous 3 and new 5 give (3 - 5 + 17) % 17 = 15, and the decoder's (3 - 15 + 17) % 17
// gives back 5.
int difference(uint8_t previous, uint8_t length) {
    return (previous - length + 17) % 17;
}

void writeCode(FrameWriter &writer, const huffman::HuffmanCode &code, int symbol) {
    writer.writeBits(code.codes[symbol], code.lengths[symbol]);
}

} // namespace

StreamEncoder::StreamEncoder(const Options &options, const std::vector<uint8_t> &stream)
    : options_(options), stream_(stream), writer_(options.frameSize) {
    if (options.windowBits < 15 || options.windowBits > 21)
        throw std::invalid_argument("window bits outside 15..21");
    // Slot i carries x(i) extra bits: none for 0-3, then 1, 1, 2, 2, ... up to
    // 17, and 17 from slot 38 on. Its offsets start where the previous end.
    const uint64_t window = uint64_t{1} << options.windowBits;
    uint64_t base = 0;
    // Worked: slots 0-3 cover formatted offsets 0..3, slot 4 covers 4-5, slot 5 covers 6-7 and
    // slot 6 covers 8-11. Each pair of slots doubles the base, so a 2^15 window stops after 30
    // slots. A 2^21 window, past the cap of 17 bits, stops after 50 slots.
    for (int slot = 0; base < window; ++slot) {
        const int bits = slot < 4 ? 0 : std::min(slot / 2 - 1, 17);
        slotBase_.push_back(static_cast<uint32_t>(base));
        slotBits_.push_back(bits);
        base += uint64_t{1} << bits;
    }
    slotCount_ = static_cast<int>(slotBase_.size());
    // Each slot has 8 main symbols, one per length header 0..7, giving 256 + 8 * 30 = 496 symbols
    // for 2^15. The first block's trees are written as differences from these zero lengths.
    mainLengths_.assign(kLiterals + 8 * slotCount_, 0);
    lengthLengths_.assign(kLengthSymbols, 0);
}

StreamEncoder::Symbol StreamEncoder::matchSymbol(uint32_t length, uint32_t distance) {
    if (length < 2 || length > 257) throw std::invalid_argument("match length outside 2..257");
    Symbol symbol{length, 0};
    // Lengths 2..8 go in the main symbol's header as 0..6. Longer ones set header 7 plus a
    // length-tree symbol: length 20 gives 18, so length symbol 11 and header 7.
    int header = static_cast<int>(length) - 2;
    if (header >= 7) {
        symbol.length = header - 7;
        header = 7;
    }

    int slot;
    auto &r = repeats_;
    // Repeated offsets are checked first and cost no extra bits. A hit on r[1] or r[2] moves that
    // offset to the front by a swap, so repeats_ changes while the block is only being coded.
    if (distance == r[0]) {
        slot = 0;
    } else if (distance == r[1]) {
        slot = 1;
        std::swap(r[0], r[1]);
    } else if (distance == r[2]) {
        slot = 2;
        std::swap(r[0], r[2]);
    } else {
        // Formatted offsets 0..2 name the repeats, so a new distance d is coded as d + 2 and must
        // stay below the window. Worked: d = 10 gives 12; the search down from the top stops at
        // slot 7 (base 12, 2 extra bits) with extra 0, and the main symbol is 256 + 56 + header.
        const uint64_t formatted = uint64_t{distance} + 2;
        if (distance == 0 || formatted >= (uint64_t{1} << options_.windowBits))
            throw std::invalid_argument("distance not representable in this window");
        slot = slotCount_ - 1;
        while (slotBase_[slot] > formatted)
            --slot;
        const uint32_t extra = static_cast<uint32_t>(formatted - slotBase_[slot]);
        symbol.extraBits = slotBits_[slot];
        symbol.extra = extra;
        r = {distance, r[0], r[1]};
    }
    symbol.main = kLiterals + 8 * slot + header;
    return symbol;
}

void StreamEncoder::writeBlockHeader(BlockKind kind, uint32_t size) {
    // The pad byte goes out in byte mode, before the switch back to bits.
    if (padPending_) {
        // The byte that evens out an odd-sized uncompressed block.
        writer_.writeByte(0);
        padPending_ = false;
    }
    writer_.setBitMode(true);
    if (firstBlock_) {
        firstBlock_ = false;
        const uint32_t fileSize = options_.e8FileSize;
        // Only the stream's first block carries the E8 header: one flag bit, then the file size in
        // two 16-bit halves, high half first.
        writer_.writeBits(fileSize ? 1 : 0, 1);
        if (fileSize) {
            writer_.writeBits(fileSize >> 16, 16);
            writer_.writeBits(fileSize & 0xFFFF, 16);
        }
    }
    writer_.writeBits(static_cast<uint32_t>(kind), 3);
    // The 24-bit size goes out most significant byte first.
    writer_.writeBits(size >> 16, 8);
    writer_.writeBits((size >> 8) & 0xFF, 8);
    writer_.writeBits(size & 0xFF, 8);
}

void StreamEncoder::writeBlock(BlockKind kind, const std::vector<Token> &tokens, size_t start,
                               uint32_t size,
                               const std::optional<std::array<uint32_t, 3>> &repeats) {
    writeEither(kind, false, tokens, start, size, repeats);
}

void StreamEncoder::writeBestBlock(const std::vector<Token> &tokens, size_t start, uint32_t size) {
    writeEither(BlockKind::Verbatim, true, tokens, start, size, std::nullopt);
}

void StreamEncoder::writeEither(BlockKind kind, bool chooseKind, const std::vector<Token> &tokens,
                                size_t start, uint32_t size,
                                const std::optional<std::array<uint32_t, 3>> &repeats) {
    if (size == 0 || size >= (1u << 24))
        throw std::invalid_argument("block size outside 1..2^24-1");
    if (kind != BlockKind::Uncompressed) {
        const std::array<uint32_t, 3> repeatsBefore = repeats_;
        const CodedBlock coded = codeBlock(kind, chooseKind, tokens, start);
        // Without storeIncompressible or chooseKind, the coded form is always written. Otherwise
        // it is written only if its symbol bits, which leave out the trees and header, are fewer
        // than 8 per output byte.
        if (!(options_.storeIncompressible || chooseKind) || coded.bits < 8ull * size) {
            writeBlockHeader(kind, size);
            writeCoded(kind, coded);
            return;
        }
        // codeBlock moved the repeats as if the matches were coded. The uncompressed header must
        // carry the ones from before this block, and the decoder adopts those.
        repeats_ = repeatsBefore;
    }
    writeBlockHeader(BlockKind::Uncompressed, size);
    writeUncompressed(start, size, repeats);
}

void StreamEncoder::writeUncompressed(size_t start, uint32_t size,
                                      const std::optional<std::array<uint32_t, 3>> &repeats) {
    // After the header the bits are padded to a word. When they already ended on a word, the
    // padding is a whole zero word, which fullPadWords_ counts.
    if (writer_.padWord(true)) ++fullPadWords_;
    writer_.setBitMode(false);
    if (repeats) repeats_ = *repeats;
    // The three repeats go out as 12 bytes, each offset little-endian.
    for (uint32_t r : repeats_)
        for (int b = 0; b < 4; ++b)
            writer_.writeByte(static_cast<uint8_t>(r >> (8 * b)));
    size_t pos = start;
    // Raw bytes are cut at frame ends so that produced() closes each frame exactly when it is
    // full.
    for (uint32_t left = size; left > 0;) {
        const uint32_t piece = std::min(left, writer_.roomInFrame());
        writer_.writeBytes(stream_.data() + pos, piece);
        writer_.produced(piece);
        pos += piece;
        left -= piece;
    }
    // An odd size leaves the output off a word boundary; writeBlockHeader adds the zero byte when
    // the next block begins.
    padPending_ = size & 1;
}

StreamEncoder::CodedBlock StreamEncoder::codeBlock(BlockKind &kind, bool chooseKind,
                                                   const std::vector<Token> &tokens, size_t start) {
    CodedBlock block;
    std::vector<Symbol> &symbols = block.symbols;
    // Leaves room for extra symbols from matches split at frame ends.
    symbols.reserve(tokens.size() + tokens.size() / 8);
    const uint64_t frame = options_.frameSize;
    size_t pos = start;
    for (const Token &token : tokens) {
        if (token.length == 0) {
            symbols.push_back({1, static_cast<int>(token.value & 0xFF)});
            ++pos;
            continue;
        }
        // A match may not cross the end of a frame: the rest continues
        // after it (a repeat of the same distance, or literals).
        for (uint32_t left = token.length; left > 0;) {
            // Worked: with frame 32768, a match of 20 at pos 32760 becomes a piece of 8 and then a
            // piece of 12. The second piece has the same distance, now repeat 0, so it costs no
            // offset bits. A one-byte piece becomes the literal at that position.
            const uint32_t room = static_cast<uint32_t>(frame - pos % frame);
            const uint32_t piece = std::min(left, room);
            if (piece >= 2) {
                symbols.push_back(matchSymbol(piece, token.value));
            } else {
                symbols.push_back({1, stream_[pos]});
            }
            pos += piece;
            left -= piece;
        }
    }

    std::vector<uint32_t> mainFreq(mainLengths_.size()), lengthFreq(kLengthSymbols),
        alignedFreq(kAlignedSymbols);
    // In an aligned block the low 3 bits of every offset with at least 3
    // extra bits come from the aligned tree instead.
    for (const Symbol &s : symbols) {
        ++mainFreq[s.main];
        if (s.length >= 0) ++lengthFreq[s.length];
        // Aligned frequencies are counted for every kind, because chooseKind needs them before the
        // kind is known.
        if (s.extraBits >= 3) ++alignedFreq[s.extra & 7];
    }
    block.aligned = huffman::makeHuffmanCode(alignedFreq, 7);
    if (chooseKind) {
        // An aligned block pays 8 tree lengths of 3 bits each. In return, each offset's low 3 bits
        // cost their aligned code length instead of 3 plain bits. Worked: 100 offsets, all with
        // low bits 0, give two symbols of length 1, so saved = 100 * 2 - 24 = 176 and the block
        // goes aligned.
        int64_t saved = -3 * kAlignedSymbols; // the aligned tree's own lengths
        for (int a = 0; a < kAlignedSymbols; ++a)
            saved += int64_t(alignedFreq[a]) * (3 - block.aligned.lengths[a]);
        kind = saved > 0 ? BlockKind::Aligned : BlockKind::Verbatim;
    }
    if (kind == BlockKind::Aligned) {
        for (Symbol &s : symbols) {
            if (s.extraBits < 3) continue;
            s.aligned = static_cast<int>(s.extra & 7);
            s.extra >>= 3;
            s.extraBits -= 3;
        }
    }
    block.main = huffman::makeHuffmanCode(mainFreq, 16);
    block.length = huffman::makeHuffmanCode(lengthFreq, 16);
    for (const Symbol &s : symbols) {
        block.bits += block.main.lengths[s.main] + static_cast<uint64_t>(s.extraBits);
        if (s.length >= 0) block.bits += block.length.lengths[s.length];
        if (s.aligned >= 0) block.bits += block.aligned.lengths[s.aligned];
    }
    return block;
}

void StreamEncoder::writeCoded(BlockKind kind, const CodedBlock &block) {
    const huffman::HuffmanCode &mainCode = block.main, &lengthCode = block.length,
                               &alignedCode = block.aligned;
    // The aligned tree comes first, as eight 3-bit fields, which is why its code is capped at 7.
    if (kind == BlockKind::Aligned)
        for (uint8_t len : alignedCode.lengths)
            writer_.writeBits(len, 3);
    // The main tree goes in two pretree-coded parts, literals and then match symbols, each as
    // differences from the last coded block's lengths.
    writeLengths(mainCode.lengths, mainLengths_, 0, kLiterals);
    writeLengths(mainCode.lengths, mainLengths_, kLiterals, mainCode.lengths.size());
    writeLengths(lengthCode.lengths, lengthLengths_, 0, kLengthSymbols);
    // The lengths are stored only after writing, because the differences above need the old ones.
    // An uncompressed block leaves them unchanged.
    mainLengths_ = mainCode.lengths;
    lengthLengths_ = lengthCode.lengths;

    for (const Symbol &s : block.symbols) {
        writeCode(writer_, mainCode, s.main);
        if (s.length >= 0) writeCode(writer_, lengthCode, s.length);
        writer_.writeBits(s.extra, s.extraBits);
        if (s.aligned >= 0) writeCode(writer_, alignedCode, s.aligned);
        // Each symbol accounts for its output at once. codeBlock kept every piece inside one
        // frame, so a frame closes exactly between symbols.
        writer_.produced(s.output);
    }
}

void StreamEncoder::writeLengths(const std::vector<uint8_t> &lengths,
                                 const std::vector<uint8_t> &previous, size_t first, size_t end) {
    std::vector<PretreeItem> items;
    for (size_t i = first; i < end;) {
        size_t run = 1;
        while (i + run < end && lengths[i + run] == lengths[i])
            ++run;
        // Zero runs use symbol 18 (20..51 zeros, 5 bits) or 17 (4..19 zeros, 4 bits), and longer
        // runs come round the loop again. Worked: 60 zeros give 18 with 31, then 17 with 5. Runs
        // of 2 or 3 fall to the last branch and are coded one at a time.
        if (lengths[i] == 0 && run >= 20) {
            run = std::min<size_t>(run, 51);
            items.push_back({18, 5, static_cast<uint32_t>(run - 20)});
        } else if (lengths[i] == 0 && run >= 4) {
            run = std::min<size_t>(run, 19);
            items.push_back({17, 4, static_cast<uint32_t>(run - 4)});
        } else if (run >= 4) {
            // Same length four or five times: one difference, taken from the
            // first element's previous length.
            run = std::min<size_t>(run, 5);
            items.push_back(
                {19, 1, static_cast<uint32_t>(run - 4), difference(previous[i], lengths[i])});
        } else {
            run = 1;
            items.push_back({difference(previous[i], lengths[i])});
        }
        i += run;
    }

    std::vector<uint32_t> freq(kPretreeSymbols);
    for (const PretreeItem &item : items) {
        ++freq[item.symbol];
        if (item.second >= 0) ++freq[item.second];
    }
    // Pretree lengths go out as 4-bit fields, hence the cap of 15.
    const huffman::HuffmanCode pretree = huffman::makeHuffmanCode(freq, 15);
    for (uint8_t len : pretree.lengths)
        writer_.writeBits(len, 4);
    for (const PretreeItem &item : items) {
        writeCode(writer_, pretree, item.symbol);
        writer_.writeBits(item.value, item.bits);
        if (item.second >= 0) writeCode(writer_, pretree, item.second);
    }
}

Encoded StreamEncoder::finish() {
    Encoded out;
    writer_.finish(out.blocks, out.outputSizes);
    out.fullPadWords = fullPadWords_;
    return out;
}

} // namespace lzxenc
