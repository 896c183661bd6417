// MSZIP compressor of the cabinet writer: a folder's bytes as MSZIP data
// blocks, each "CK" and a raw deflate stream ending with a final block.
#pragma once

#include <cstdint>
#include <vector>

namespace mszipenc {

// The compressed bytes of each data block; block i yields bytes
// [i * blockSize, (i + 1) * blockSize) of `data` (the last block fewer).
// `blockSize` is 1..32768; `level` 0 (stored blocks only) to 9 (most
// effort), -1 for the default, 6. Empty data gives no blocks. Throws
// std::invalid_argument for a block size or level out of range.
std::vector<std::vector<uint8_t>> compressBlocks(const std::vector<uint8_t> &data,
                                                 uint32_t blockSize, int level);

} // namespace mszipenc
