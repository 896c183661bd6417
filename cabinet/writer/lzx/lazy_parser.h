// LZ77 parse for LZX: hash-chain matches, the three repeated offsets, and
// lazy evaluation.
//
// At each position the parser weighs the longest chain match against the
// longest match at a repeated offset by an estimate of the bits each saves
// over literals (a repeated offset costs no offset bits; a far offset costs
// up to 17). Before taking a short match it looks one byte ahead, and emits
// a literal instead when the match starting there saves more (a quick look,
// a quarter of the chain, when the match in hand is already good). Short
// matches may not reach far back: the minimum length grows with the
// distance, since a far source saves little and costs the decoder a cache
// miss. The nice length grows with the window, so that large windows find
// the long far matches they exist for, while the chain depth shrinks, as
// every link of a large window is a cache miss.
#pragma once

#include "hash_chain_finder.h"
#include "lzx_encoder.h"

#include <array>
#include <cstdint>
#include <vector>

namespace lzxenc {

class LazyParser {
public:
    // `stream` must outlive the parser; matches reach back at most
    // 2^windowBits - 3 bytes, as the format allows.
    LazyParser(const std::vector<uint8_t> &stream, int windowBits);

    // Appends tokens from the current position until at least `until` (the
    // last match may run past it); returns the new position.
    size_t parseUntil(size_t until, std::vector<Token> &out);

private:
    struct Choice {
        uint32_t length = 0; // 0: no match worth taking
        uint32_t distance = 0;
        int gain = 0; // estimated bits saved over literals
    };

    Choice bestAt(size_t at, int chain = 0);
    void take(const Choice &choice, std::vector<Token> &out);

    const std::vector<uint8_t> &stream_;
    lz::HashChainFinder finder_;
    int chainQuarter_; // look-ahead chain depth after a good match
    size_t at_ = 0;
    std::array<uint32_t, 3> recent_ = {1, 1, 1}; // the stream's repeated offsets
};

// The whole of `data` parsed.
std::vector<Token> findMatches(const std::vector<uint8_t> &data, int windowBits);

} // namespace lzxenc
