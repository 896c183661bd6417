// LZ77 parse of MSZIP blocks: hash-chain matches of 3..258 bytes, greedy at
// the low levels and lazy from level 4 on, with the effort (chain depth, nice
// length, how long a match must be to skip the look-ahead) chosen by level
// 1..9 as zlib's levels choose theirs, so that a level means what users of
// zlib expect of it.
#pragma once

#include "hash_chain_finder.h"

#include <cstdint>
#include <vector>

namespace mszipenc {

// A literal byte (length 0) or a match of `length` bytes from `value` back.
struct Token {
    uint16_t length = 0;
    uint16_t value = 0; // the byte of a literal, the distance of a match
};

class DeflateParser {
public:
    // Parses consecutive pieces of `data`, which must outlive the parser, at
    // `level` 1..9. No match reaches back more than `maxDistance` bytes
    // (1..32768).
    DeflateParser(const std::vector<uint8_t> &data, uint32_t maxDistance, int level);

    // Appends the tokens of data[start, end) to `out`; matches copy only from
    // data[oldest, ...). Pieces must be asked for in order.
    void parseBlock(size_t start, size_t end, size_t oldest, std::vector<Token> &out);

private:
    struct Effort {
        int chain;     // hash-chain links walked per search
        uint32_t nice; // a match this long ends the search
        uint32_t lazy; // a match this long is taken without a look-ahead; 0: greedy
        uint32_t good; // from this length on the look-ahead walks a quarter of the chain
    };
    static Effort effortOf(int level);

    lz::Match find(size_t at, size_t end, size_t oldest, int chain, uint32_t beat);

    const std::vector<uint8_t> &data_;
    Effort effort_;
    lz::HashChainFinder finder_;
};

} // namespace mszipenc
