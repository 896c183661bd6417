// Bits of a deflate stream, least significant first, appended to a byte
// vector. Huffman codes are sent most significant bit first, so callers pass
// them bit-reversed (`reversedCodes`).
#pragma once

#include "huffman_code.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mszipenc {

class DeflateBitWriter {
public:
    explicit DeflateBitWriter(std::vector<uint8_t> &out) : out_(out) {}

    // The low `count` (at most 32) bits of `value`, which must be clear above them.
    void put(uint32_t value, int count) {
        buffer_ |= uint64_t{value} << count_;
        count_ += count;
        if (count_ < 32) return;
        for (int i = 0; i < 4; ++i)
            out_.push_back(uint8_t(buffer_ >> (8 * i)));
        buffer_ >>= 32;
        count_ -= 32;
    }

    // Bits written since the last byte boundary (0..7).
    int bitOffset() const { return count_ % 8; }

    // Pads with zero bits to the next byte boundary.
    void alignToByte() {
        if (count_ % 8) put(0, 8 - count_ % 8);
    }

    // Writes out the bits still buffered, the last byte padded with zeros.
    void finish() {
        alignToByte();
        for (; count_ > 0; count_ -= 8, buffer_ >>= 8)
            out_.push_back(uint8_t(buffer_));
    }

private:
    std::vector<uint8_t> &out_;
    uint64_t buffer_ = 0; // pending bits, the oldest lowest
    int count_ = 0;       // bits in buffer_, always < 32 between calls
};

// The code's values bit-reversed, ready for DeflateBitWriter::put.
inline std::vector<uint32_t> reversedCodes(const huffman::HuffmanCode &code) {
    std::vector<uint32_t> reversed(code.codes.size(), 0);
    for (size_t s = 0; s < code.codes.size(); ++s) {
        uint32_t value = code.codes[s], r = 0;
        for (int i = 0; i < code.lengths[s]; ++i, value >>= 1)
            r = (r << 1) | (value & 1);
        reversed[s] = r;
    }
    return reversed;
}

} // namespace mszipenc
