// Huffman codes for the LZX and MSZIP compressors: code lengths limited to a
// maximum, always a complete code when any symbol is used (a lone symbol gets
// a partner), and the canonical code values both formats assign to those
// lengths.
#pragma once

#include <cstdint>
#include <vector>

namespace huffman {

struct HuffmanCode {
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> codes;
};

// All lengths 0 when no frequency is above 0.
HuffmanCode makeHuffmanCode(const std::vector<uint32_t> &frequencies, int maxLength);

// The canonical code values of a set of lengths (0: symbol unused), as
// deflate and LZX assign them: shorter codes first, within a length by symbol.
std::vector<uint32_t> canonicalCodes(const std::vector<uint8_t> &lengths);

} // namespace huffman
