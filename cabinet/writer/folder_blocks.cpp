/*
 * Runs a folder's compressor, chosen by its type, over the folder's whole uncompressed data. Each
 * compressor's output becomes RawBlocks that pair the compressed bytes with the number of bytes
 * the block yields when decoded.
 */
#include "folder_blocks.h"

#include "lzx_encoder.h"
#include "mszip_encoder.h"
#include "quantum_encoder.h"

#include <algorithm>
#include <stdexcept>

namespace cabwriter {
namespace {

constexpr uint32_t kBlockOutput = 32768; // bytes each Quantum or LZX block yields

std::vector<RawBlock> lzxBlocks(const std::vector<uint8_t> &data, int bits) {
    const lzxenc::Encoded encoded = lzxenc::compressFolder(data, bits);
    std::vector<RawBlock> blocks;
    blocks.reserve(encoded.blocks.size());
    for (size_t i = 0; i < encoded.blocks.size(); ++i)
        blocks.push_back({encoded.blocks[i], uint16_t(encoded.outputSizes[i])});
    return blocks;
}

std::vector<RawBlock> quantumBlocks(const std::vector<uint8_t> &data, int bits) {
    std::vector<RawBlock> blocks;
    for (QuantumBlock &block : quantumCompress(data, bits, kBlockOutput))
        blocks.push_back({std::move(block.bytes), uint16_t(block.outputSize)});
    return blocks;
}

} // namespace

std::vector<RawBlock> mszipBlocks(const std::vector<uint8_t> &data, uint32_t blockSize, int level) {
    std::vector<std::vector<uint8_t>> compressed = mszipenc::compressBlocks(data, blockSize, level);
    std::vector<RawBlock> blocks;
    blocks.reserve(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
        blocks.push_back({std::move(compressed[i]),
                          uint16_t(std::min<size_t>(blockSize, data.size() - i * blockSize))});
    return blocks;
}

std::vector<RawBlock> compressFolder(const std::vector<uint8_t> &data,
                                     const CabFolderSpec &folder) {
    const uint16_t type = folder.compressionType;
    // Stored folders are rejected here as well as unknown types, although writerCompresses accepts
    // stored.
    if (!writerCompresses(type) || type == kTypeStored)
        throw std::invalid_argument("cannot compress folders of " + compressionMethodName(type));
    if (data.empty()) return {};
    if (type == kTypeMszip) return mszipBlocks(data, folder.blockSize, folder.mszipLevel);
    const int bits = windowBitsOf(type);
    // A type reaching this point passed writerCompresses and is neither stored nor MSZIP, so
    // anything that is not LZX is Quantum in its window range.
    if (type == lzxType(bits)) return lzxBlocks(data, bits);
    return quantumBlocks(data, bits);
}

} // namespace cabwriter
