/*
 * Sorts LZX tokens into coarse symbol classes and compares entropy estimates to decide whether a
 * chunk should start a new block.
 */
#include "block_splitter.h"

#include <algorithm>
#include <cmath>

namespace lzxenc {
namespace {

// What a block's header and trees typically take, coded against the
// previous block's lengths.
constexpr double kNewBlockBits = 1200;

int offsetClass(uint32_t distance) {
    return 32 - __builtin_clz(distance);
}

} // namespace

void SymbolStatistics::add(const std::vector<Token> &tokens) {
    for (const Token &token : tokens) {
        // A literal is its byte. A match is 256 plus 8 times the distance's bit length plus length
        // minus 2, capped at 7, so length 3 at distance 1000 is 256 + 80 + 1 = 337.
        const int symbol = token.length == 0 ? int(token.value & 0xFF)
                                             : 256 + 8 * offsetClass(token.value) +
                                                   int(std::min<uint32_t>(token.length - 2, 7));
        ++counts_[size_t(symbol)];
    }
    total_ += tokens.size();
}

void SymbolStatistics::add(const SymbolStatistics &other) {
    for (size_t i = 0; i < counts_.size(); ++i)
        counts_[i] += other.counts_[i];
    total_ += other.total_;
}

double SymbolStatistics::entropyBits() const {
    if (total_ == 0) return 0;
    // N log2 N minus the sum of c log2 c equals the sum of c log2(N/c). For example, counts 2 and
    // 2 give 8 - 2 - 2 = 4 bits.
    double bits = double(total_) * std::log2(double(total_));
    for (uint32_t count : counts_)
        if (count) bits -= double(count) * std::log2(double(count));
    return bits;
}

bool startsNewBlock(const SymbolStatistics &block, const SymbolStatistics &chunk) {
    SymbolStatistics joined = block;
    joined.add(chunk);
    return block.entropyBits() + chunk.entropyBits() + kNewBlockBits < joined.entropyBits();
}

} // namespace lzxenc
