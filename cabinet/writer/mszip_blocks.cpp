// MSZIP block compression through zlib: each block is "CK" followed by a raw
// deflate stream of the block, primed with the previous block as dictionary.
#include "cab_writer.h"

#include <stdexcept>
#include <zlib.h>

namespace cabwriter {

// Each block is compressed into its own raw deflate stream that ends with Z_FINISH. `level` goes
// to zlib unchecked; a level zlib rejects makes deflateInit2 fail, which throws.
std::vector<RawBlock> mszipBlocks(const std::vector<uint8_t> &data, uint32_t blockSize, int level) {
    if (blockSize == 0 || blockSize > 32768)
        throw std::invalid_argument("MSZIP block size must be 1..32768");
    std::vector<RawBlock> blocks;
    for (size_t start = 0; start < data.size(); start += blockSize) {
        size_t size = std::min<size_t>(blockSize, data.size() - start);
        z_stream zs{};
        // Window bits of -15 ask zlib for raw deflate, with no zlib header or checksum and a
        // 32768-byte window; 8 is zlib's default memory level.
        if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
        if (start > 0) {
            // The history is up to blockSize bytes just before the block. Example: blockSize 4096
            // at start 8192 primes with bytes [4096, 8192).
            size_t dictSize = std::min<size_t>(blockSize, start);
            deflateSetDictionary(&zs, data.data() + start - dictSize, uInt(dictSize));
        }
        RawBlock block;
        block.uncompressedSize = uint16_t(size);
        // Room for the signature plus deflateBound's worst case, with slack, so that the single
        // Z_FINISH call can complete.
        block.compressed.resize(2 + deflateBound(&zs, uLong(size)) + 16);
        block.compressed[0] = 'C';
        block.compressed[1] = 'K';
        zs.next_in = const_cast<Bytef *>(data.data() + start);
        zs.avail_in = uInt(size);
        zs.next_out = block.compressed.data() + 2;
        zs.avail_out = uInt(block.compressed.size() - 2);
        int rc = deflate(&zs, Z_FINISH);
        deflateEnd(&zs);
        if (rc != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
        // Trims the buffer to the signature plus the bytes deflate actually wrote.
        block.compressed.resize(2 + zs.total_out);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

} // namespace cabwriter
