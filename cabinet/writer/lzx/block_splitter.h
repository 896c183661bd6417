// Where LZX blocks end, from the statistics of their symbols.
//
// A block brings its own Huffman trees, which fit its symbols best but cost
// their header. The compressor parses the stream in chunks of a few
// kilobytes; the splitter estimates, from symbol counts, the bits of the
// block so far and of the next chunk coded apart and together (the entropy
// of each histogram, plus the header a new block costs). When coding them
// apart is cheaper, the data has changed character (code after text, a new
// kind of file) and the block ends before the chunk.
#pragma once

#include "lzx_encoder.h"

#include <array>
#include <cstdint>
#include <vector>

namespace lzxenc {

class SymbolStatistics {
public:
    void add(const std::vector<Token> &tokens);
    void add(const SymbolStatistics &other);
    void clear() { *this = {}; }
    // Estimated bits of coding the counted symbols with a code fitted to them.
    double entropyBits() const;

private:
    // Literals, then match classes (length header times offset bit length).
    static constexpr int kClasses = 256 + 8 * 33;
    std::array<uint32_t, kClasses> counts_{};
    uint64_t total_ = 0;
};

// Whether `chunk` is better coded in a block of its own than added to
// `block`.
bool startsNewBlock(const SymbolStatistics &block, const SymbolStatistics &chunk);

} // namespace lzxenc
