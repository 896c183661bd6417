// A folder's data blocks from its uncompressed bytes, with the folder's
// method: MSZIP, Quantum or LZX, each through our own compressor.
#pragma once

#include "cab_writer.h"

#include <cstdint>
#include <vector>

namespace cabwriter {

// Each block yields at most 32768 bytes (`blockSize` for MSZIP). Empty data
// gives no blocks. Throws std::invalid_argument for a type the writer cannot
// compress.
std::vector<RawBlock> compressFolder(const std::vector<uint8_t> &data, const CabFolderSpec &folder);

} // namespace cabwriter
