/*
 * Chooses and writes one deflate block for a parsed run of bytes. Tokens are counted once into
 * SymbolCounts, from which a literal/length and a distance code are built for this block. The
 * exact bit costs of that dynamic form (DynamicHeader included), of the fixed code and of a stored
 * block are compared, and the cheapest is written through the caller's bit writer. writeTokens
 * serves both coded forms, which differ only in the Code passed in. The fixed codes are built on
 * first use and then reused by every later block.
 */
#include "deflate_block_writer.h"

#include "deflate_format.h"
#include "dynamic_header.h"

#include <algorithm>

namespace mszipenc {
namespace {

constexpr int kBlockTypeBits = 2;
// A stored block's LEN and its one's complement NLEN take this many bits each, which caps a stored
// block at 65535 bytes.
constexpr int kStoredLengthBits = 16;

// A code ready to write: lengths and bit-reversed values by symbol.
struct Code {
    std::vector<uint8_t> lengths;
    // Indexed by symbol: reversed[s] is passed to DeflateBitWriter::put with lengths[s] as its
    // width.
    std::vector<uint32_t> reversed;
};

Code codeOf(const huffman::HuffmanCode &code) {
    return {code.lengths, reversedCodes(code)};
}

// The fixed code's literal/length and distance codes.
const Code &fixedLitLenCode() {
    // Built on the first call and kept from then on; all 288 fixed symbols get lengths, though
    // symbolBits reads only the first 286.
    static const Code code = [] {
        std::vector<uint8_t> lengths(kFixedLitLenSymbols);
        for (int s = 0; s < kFixedLitLenSymbols; ++s)
            lengths[s] = uint8_t(fixedLitLenLength(s));
        return codeOf({lengths, huffman::canonicalCodes(lengths)});
    }();
    return code;
}

const Code &fixedDistCode() {
    static const Code code = [] {
        const std::vector<uint8_t> lengths(kFixedDistSymbols, kFixedDistLength);
        return codeOf({lengths, huffman::canonicalCodes(lengths)});
    }();
    return code;
}

// How often each symbol occurs in the block (the end of block once), and
// the extra bits of its lengths and distances, which every coded form pays.
struct SymbolCounts {
    std::vector<uint32_t> litLen = std::vector<uint32_t>(kLitLenSymbols, 0);
    std::vector<uint32_t> dist = std::vector<uint32_t>(kDistSymbols, 0);
    uint64_t extraBits = 0;
};

// A literal counts its byte value as its symbol; a match counts a length symbol and a distance
// symbol. Example: length 11 at distance 5 gives length index 8 (symbol 265, 1 extra bit) and
// distance symbol 4 (1 extra bit), so 2 extra bits are added.
SymbolCounts countSymbols(const std::vector<Token> &tokens) {
    SymbolCounts counts;
    for (const Token &t : tokens) {
        if (t.length == 0) {
            ++counts.litLen[t.value];
            continue;
        }
        const int li = lengthIndex(t.length), ds = distanceSymbol(t.value);
        ++counts.litLen[kFirstLengthSymbol + li];
        ++counts.dist[ds];
        counts.extraBits += kLengthExtraBits[li] + kDistExtraBits[ds];
    }
    // Every block ends with symbol 256, so the code built from these counts always gives it a
    // length.
    ++counts.litLen[kEndOfBlock];
    return counts;
}

// Bits of the symbols under these codes, without extra bits.
uint64_t symbolBits(const SymbolCounts &counts, const Code &litLen, const Code &dist) {
    uint64_t bits = 0;
    for (int s = 0; s < kLitLenSymbols; ++s)
        bits += uint64_t{counts.litLen[s]} * litLen.lengths[s];
    for (int s = 0; s < kDistSymbols; ++s)
        bits += uint64_t{counts.dist[s]} * dist.lengths[s];
    return bits;
}

void writeTokens(DeflateBitWriter &writer, const std::vector<Token> &tokens, const Code &litLen,
                 const Code &dist) {
    for (const Token &t : tokens) {
        if (t.length == 0) {
            writer.put(litLen.reversed[t.value], litLen.lengths[t.value]);
            continue;
        }
        // The format fixes the order within a match: length symbol, its extra bits (the amount
        // above kLengthBase), distance symbol, its extra bits. Example: length 11 sends symbol 265
        // and then a single 0 bit.
        const int li = lengthIndex(t.length), ls = kFirstLengthSymbol + li;
        writer.put(litLen.reversed[ls], litLen.lengths[ls]);
        if (kLengthExtraBits[li]) writer.put(t.length - kLengthBase[li], kLengthExtraBits[li]);
        const int ds = distanceSymbol(t.value);
        writer.put(dist.reversed[ds], dist.lengths[ds]);
        if (kDistExtraBits[ds]) writer.put(t.value - kDistBase[ds], kDistExtraBits[ds]);
    }
    writer.put(litLen.reversed[kEndOfBlock], litLen.lengths[kEndOfBlock]);
}

void writeBlockType(DeflateBitWriter &writer, bool final, uint32_t type) {
    // BFINAL goes first, then the two BTYPE bits, each least significant bit first.
    writer.put(final ? 1 : 0, 1);
    writer.put(type, kBlockTypeBits);
}

} // namespace

void writeStoredBlock(DeflateBitWriter &writer, const uint8_t *bytes, uint32_t size, bool final) {
    writeBlockType(writer, final, kStoredBlock);
    // Stored data must begin on a byte boundary, so the bits after the type field are padded with
    // zeros.
    writer.alignToByte();
    writer.put(size, kStoredLengthBits);
    // NLEN is LEN's one's complement, kept to 16 bits.
    writer.put(~size & 0xFFFF, kStoredLengthBits);
    for (uint32_t i = 0; i < size; ++i)
        writer.put(bytes[i], 8);
}

void writeSmallestBlock(DeflateBitWriter &writer, const std::vector<Token> &tokens,
                        const uint8_t *bytes, uint32_t size, bool final) {
    const SymbolCounts counts = countSymbols(tokens);

    const Code litLen = codeOf(huffman::makeHuffmanCode(counts.litLen, kMaxCodeLength));
    // At least two distance codes, each of one bit, when the block has no
    // match or one distance symbol: zlib sends the same, and old decoders
    // expect a distance code to exist.
    std::vector<uint32_t> distWeights = counts.dist;
    if (std::all_of(distWeights.begin(), distWeights.end(), [](uint32_t f) { return f == 0; }))
        distWeights[0] = 1;
    const Code dist = codeOf(huffman::makeHuffmanCode(distWeights, kMaxCodeLength));
    // The header is built before the choice because its bit count is part of the dynamic cost; it
    // is written only if the dynamic form wins.
    const DynamicHeader header(litLen.lengths, dist.lengths);

    // None of the three costs includes the 3 type bits, which every form pays, so the costs still
    // compare fairly.
    const uint64_t dynamicBits =
        header.bits() + symbolBits(counts, litLen, dist) + counts.extraBits;
    const uint64_t fixedBits =
        symbolBits(counts, fixedLitLenCode(), fixedDistCode()) + counts.extraBits;
    // The padding a stored block needs after its type field. Example: at bit offset 6 the type
    // ends at bit 9, typeEnd is 1, and 7 pad bits follow; at offset 5 it ends on a boundary and no
    // padding is needed.
    const int typeEnd = (writer.bitOffset() + 1 + kBlockTypeBits) % 8;
    const uint64_t storedBits = (8 - typeEnd) % 8 + 2 * kStoredLengthBits + 8 * uint64_t{size};

    // Stored wins only when it is strictly cheaper than both coded forms; on a tie between those,
    // the fixed code is used.
    if (storedBits < dynamicBits && storedBits < fixedBits) {
        writeStoredBlock(writer, bytes, size, final);
    } else if (fixedBits <= dynamicBits) {
        writeBlockType(writer, final, kFixedBlock);
        writeTokens(writer, tokens, fixedLitLenCode(), fixedDistCode());
    } else {
        writeBlockType(writer, final, kDynamicBlock);
        header.write(writer);
        writeTokens(writer, tokens, litLen, dist);
    }
}

} // namespace mszipenc
