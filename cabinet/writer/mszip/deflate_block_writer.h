// Writes parsed bytes as one deflate block: stored, with the fixed code, or
// with codes built for the block, whichever takes the fewest bits.
#pragma once

#include "deflate_bit_writer.h"
#include "deflate_parser.h"

#include <cstdint>
#include <vector>

namespace mszipenc {

// The block of `tokens`, which spell out bytes[0, size) (at most 65535).
void writeSmallestBlock(DeflateBitWriter &writer, const std::vector<Token> &tokens,
                        const uint8_t *bytes, uint32_t size, bool final);

// The bytes as a stored block (at most 65535).
void writeStoredBlock(DeflateBitWriter &writer, const uint8_t *bytes, uint32_t size, bool final);

} // namespace mszipenc
