// The pieces of one call's decoding: block headers (with their trees) and the
// runs of output bytes inside a block.
#pragma once

#include "lzx_state.h"

namespace lzx {

// Reads the next block header from the bit input (after the E8 header when it
// is the first since reset, and after leaving a previous uncompressed block):
// type, size, and the trees or the uncompressed-block header.
bool readBlockHeader(State &state);

// Decodes `count` bytes of the current verbatim or aligned block at the window
// position. A match that would run past those bytes fails.
bool decodeCompressedRun(State &state, uint32_t count);

// Copies `count` raw bytes of the current uncompressed block into the window.
bool copyUncompressedRun(State &state, uint32_t count);

} // namespace lzx
