// Huffman codes for the encoder: code lengths limited to a maximum, always a
// complete code when any symbol is used (a lone symbol gets a partner), and
// the canonical code values the format assigns to those lengths.
#pragma once

#include <cstdint>
#include <vector>

namespace lzxenc {

struct HuffmanCode {
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> codes;
};

// All lengths 0 when no frequency is above 0.
HuffmanCode makeHuffmanCode(const std::vector<uint32_t> &frequencies, int maxLength);

} // namespace lzxenc
