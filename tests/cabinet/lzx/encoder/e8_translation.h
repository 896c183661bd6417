// E8 preprocessing of the encoder: the 32-bit operand after each 0xE8 byte
// (an x86 relative call) is turned into an absolute target, so that repeated
// calls of one function compress as repeated bytes. Done frame by frame for
// the first 32768 frames, the way the stream's reader undoes it.
#pragma once

#include <cstdint>
#include <vector>

namespace lzxenc {

void applyE8Translation(std::vector<uint8_t> &data, uint32_t frameSize, uint32_t fileSize);

} // namespace lzxenc
