#include "lazy_parser.h"

#include <algorithm>
#include <iterator>

namespace lzxenc {
namespace {

constexpr uint32_t kMinMatch = 2;
constexpr uint32_t kMaxMatch = 257;
constexpr uint32_t kLengthsInMainSymbol = 8; // lengths 2..8 need no length-tree symbol
constexpr int kLiteralBits = 8;
constexpr int kMainSymbolBits = 7;
constexpr int kLengthSymbolBits = 5;

// Chains hash four bytes: three-byte matches pay only at a repeated offset,
// which the parser checks apart from the chains.
constexpr int kHashBytes = 4;
// Lazy evaluation: a match this long is taken without looking ahead, and
// from this length on the look-ahead walks a quarter of the chain.
constexpr uint32_t kMaxLazy = 16;
constexpr uint32_t kGoodLength = 8;

int chainDepth(int windowBits) {
    // Every link of a large window is a cache miss; a short walk there
    // still finds the far matches, which are mostly long.
    return windowBits <= 16 ? 16 : windowBits <= 18 ? 10 : 6;
}

uint32_t niceLength(int windowBits) {
    return windowBits <= 16 ? 32 : 48;
}

// Extra bits of the position slot that codes `distance` (formatted as
// distance + 2): none below 4, then one fewer than the bit length.
int offsetBits(uint32_t distance) {
    const uint32_t formatted = distance + 2;
    const int bitLength = 32 - __builtin_clz(formatted);
    return std::max(0, bitLength - 2);
}

// A short match whose source lies far back saves a few bits at most (its
// offset costs nearly what the literals would) but makes the decoder wait for
// a cache miss on a byte the window holds far from the output. Lengths up to
// 6 may reach only this far back (16 KB for 2 and 3, then four times as far
// per byte); longer matches reach the whole window.
bool nearEnoughFor(uint32_t length, uint32_t distance) {
    constexpr uint32_t kReach[] = {0, 0, 1u << 14, 1u << 14, 1u << 16, 1u << 18, 1u << 20};
    return length >= std::size(kReach) || distance <= kReach[length];
}

int gainOf(uint32_t length, int offsetCost) {
    const int lengthCost = length > kLengthsInMainSymbol ? kLengthSymbolBits : 0;
    return int(length) * kLiteralBits - kMainSymbolBits - lengthCost - offsetCost;
}

} // namespace

LazyParser::LazyParser(const std::vector<uint8_t> &stream, int windowBits)
    : stream_(stream), finder_(stream.data(), stream.size(), (uint32_t{1} << windowBits) - 3,
                               chainDepth(windowBits), niceLength(windowBits), kHashBytes),
      chainQuarter_(std::max(1, chainDepth(windowBits) / 4)) {}

LazyParser::Choice LazyParser::bestAt(size_t at, int chain) {
    const uint32_t limit = uint32_t(std::min<size_t>(kMaxMatch, stream_.size() - at));
    Choice best;
    for (size_t r = 0; r < recent_.size(); ++r) {
        const uint32_t distance = recent_[r];
        if (distance > at || limit < kMinMatch) continue;
        const uint32_t length = lz::commonLength(stream_.data(), at, distance, limit);
        if (length < kMinMatch || !nearEnoughFor(length, distance)) continue;
        const int gain = gainOf(length, r == 0 ? 0 : 1);
        if (gain > best.gain) best = {length, distance, gain};
    }
    // A chain match must be longer than the repeated one and save more.
    const lz::Match match = finder_.longestAt(
        at, limit,
        [&](uint32_t length, uint32_t distance) {
            return nearEnoughFor(length, distance) &&
                   gainOf(length, offsetBits(distance) + 2) > best.gain;
        },
        chain, best.length);
    if (match.length)
        best = {match.length, match.distance, gainOf(match.length, offsetBits(match.distance) + 2)};
    if (best.gain <= 0) best = {};
    return best;
}

void LazyParser::take(const Choice &choice, std::vector<Token> &out) {
    out.push_back(Token::match(choice.length, choice.distance));
    at_ += choice.length;
    const uint32_t d = choice.distance;
    if (d == recent_[0]) return;
    if (d == recent_[1]) {
        std::swap(recent_[0], recent_[1]);
    } else if (d == recent_[2]) {
        std::swap(recent_[0], recent_[2]);
    } else {
        recent_ = {d, recent_[0], recent_[1]};
    }
}

size_t LazyParser::parseUntil(size_t until, std::vector<Token> &out) {
    until = std::min(until, stream_.size());
    Choice pending; // the match found at at_ by the previous look-ahead
    bool havePending = false;
    while (at_ < until) {
        Choice current = havePending ? pending : bestAt(at_);
        havePending = false;
        if (current.length == 0) {
            out.push_back(Token::literal(stream_[at_++]));
            continue;
        }
        if (current.length < kMaxLazy && at_ + 1 < stream_.size()) {
            const Choice next = bestAt(at_ + 1, current.length >= kGoodLength ? chainQuarter_ : 0);
            if (next.gain > current.gain) {
                out.push_back(Token::literal(stream_[at_++]));
                pending = next;
                havePending = true;
                continue;
            }
        }
        take(current, out);
    }
    if (havePending) {
        // The look-ahead found a match at the first position past `until`.
        take(pending, out);
    }
    return at_;
}

std::vector<Token> findMatches(const std::vector<uint8_t> &data, int windowBits) {
    std::vector<Token> tokens;
    LazyParser(data, windowBits).parseUntil(data.size(), tokens);
    return tokens;
}

} // namespace lzxenc
