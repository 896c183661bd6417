// Greedy LZ77 parse with hash chains, for `compress`: at each position the
// longest match (2 to 257 bytes, at most `maxDistance` back) among the three
// most recent distances and the hash chain, or a literal.
#pragma once

#include "lzx_encoder.h"

#include <cstdint>
#include <vector>

namespace lzxenc {

std::vector<Token> findMatches(const std::vector<uint8_t> &data, uint32_t maxDistance);

} // namespace lzxenc
