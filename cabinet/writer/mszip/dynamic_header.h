// The header of a dynamic Huffman block: the literal/length and distance
// code lengths, run-length coded with the code-length symbols 16, 17 and 18,
// themselves sent with a code of at most 7 bits whose lengths go out in the
// format's permuted order.
#pragma once

#include "deflate_bit_writer.h"
#include "huffman_code.h"

#include <cstdint>
#include <vector>

namespace mszipenc {

class DynamicHeader {
public:
    // The header for codes of these lengths (286 literal/length and 30
    // distance lengths; trailing unused symbols are not sent).
    DynamicHeader(const std::vector<uint8_t> &litLenLengths,
                  const std::vector<uint8_t> &distLengths);

    // Bits the header takes after the block's 3-bit type field.
    uint64_t bits() const { return bits_; }

    void write(DeflateBitWriter &writer) const;

private:
    struct Run {
        uint8_t symbol; // a code length 0..15 or a repeat symbol 16..18
        uint8_t extra;  // the repeat count's extra bits
    };
    void addRuns(const std::vector<uint8_t> &lengths, int count);

    int litLenCount_;     // lengths sent, 257..286
    int distCount_;       // lengths sent, 1..30
    int codeLengthCount_; // code-length code lengths sent, 4..19
    std::vector<Run> runs_;
    huffman::HuffmanCode codeLengthCode_;
    uint64_t bits_ = 0;
};

} // namespace mszipenc
