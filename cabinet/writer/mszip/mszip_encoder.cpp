// MSZIP compression: each data block is "CK" and one deflate block marked
// final, holding at most 32768 bytes.
//
// History. A decoder keeps a 32768-byte window into which each block's output
// is copied over its start; a reference before the block's first byte reads
// that window from its end. When every earlier block held 32768 bytes the
// window is exactly the previous block, which a true sliding window (zlib's
// inflate with the previous block as dictionary) also holds, so matches reach
// up to 32768 bytes back into the previous block. With smaller blocks the two
// views disagree (the previous block sits at the window's start, not its
// end), so matches then stay inside their own block: a reference into the
// previous block would read other bytes, or fail as reaching before the
// folder, in cabinet decoders.
//
// Parse (deflate_parser.h). One hash-chain finder runs over the whole folder,
// filing every position once; three-byte hashes, since deflate matches start
// at 3 bytes. The parse is lazy from level 4 on: a match shorter than the
// level's lazy length is held while the finder looks one byte ahead, and a
// longer match there turns the held one into a literal. A 3-byte match more
// than 4 KB back is refused, as its distance costs more than it saves. The
// chain depth and nice length per level follow zlib's, so that a level costs
// about what users of zlib expect.
//
// Block choice (deflate_block_writer.h). The block's symbols are counted, a
// literal/length and a distance code built for them, and the exact bit cost
// of the dynamic form (its header included), of the fixed code and of a
// stored block compared; the smallest is written. Random data thus comes out
// stored, a few bytes larger than its input, and short blocks take the fixed
// code, whose header is free.
//
// Code building (huffman_code.h, shared with the LZX compressor). Huffman
// trees over the counts, limited to 15 bits (7 for the code-length code) by
// flattening the counts until the tree fits; a lone symbol gets a partner so
// that every code is complete, and a block without matches still sends two
// one-bit distance codes as zlib does. Code lengths are run-length coded with
// 16, 17 and 18 (dynamic_header.h).
#include "mszip_encoder.h"

#include "deflate_bit_writer.h"
#include "deflate_block_writer.h"
#include "deflate_format.h"
#include "deflate_parser.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace mszipenc {
namespace {

constexpr int kDefaultLevel = 6;
constexpr int kMaxLevel = 9;
constexpr uint8_t kSignature[] = {'C', 'K'};

} // namespace

std::vector<std::vector<uint8_t>> compressBlocks(const std::vector<uint8_t> &data,
                                                 uint32_t blockSize, int level) {
    if (blockSize == 0 || blockSize > kMszipBlockMax)
        throw std::invalid_argument("MSZIP block size must be 1..32768");
    if (level == -1) level = kDefaultLevel;
    if (level < 0 || level > kMaxLevel) throw std::invalid_argument("MSZIP level must be 0..9");

    const bool fullBlocks = blockSize == kMszipBlockMax;
    std::optional<DeflateParser> parser;
    if (level > 0) parser.emplace(data, fullBlocks ? kMaxDistance : blockSize, level);
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<Token> tokens;
    for (size_t start = 0; start < data.size(); start += blockSize) {
        const uint32_t size = uint32_t(std::min<size_t>(blockSize, data.size() - start));
        std::vector<uint8_t> &out =
            blocks.emplace_back(std::begin(kSignature), std::end(kSignature));
        DeflateBitWriter writer(out);
        if (parser) {
            tokens.clear();
            const size_t oldest = fullBlocks ? start - std::min<size_t>(start, blockSize) : start;
            parser->parseBlock(start, start + size, oldest, tokens);
            writeSmallestBlock(writer, tokens, data.data() + start, size, true);
        } else {
            writeStoredBlock(writer, data.data() + start, size, true);
        }
        writer.finish();
    }
    return blocks;
}

} // namespace mszipenc
