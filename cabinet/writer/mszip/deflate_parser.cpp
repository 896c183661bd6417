#include "deflate_parser.h"

#include "deflate_format.h"

#include <algorithm>

namespace mszipenc {
namespace {

// Deflate's shortest matches are worth it only near: a 3-byte match more
// than 4 KB back spends on its distance's extra bits (10 and more) most of
// what it saves over three literals.
constexpr uint32_t kFarForShortest = 4096;

// Every three-byte string is a candidate, as deflate matches start at 3.
constexpr int kHashBytes = 3;

} // namespace

DeflateParser::Effort DeflateParser::effortOf(int level) {
    static constexpr Effort kEfforts[] = {
        {4, 8, 0, 0},      {8, 16, 0, 0},        {32, 32, 0, 0},
        {16, 16, 4, 4},    {32, 32, 16, 8},      {128, 128, 16, 8},
        {256, 128, 32, 8}, {1024, 258, 128, 32}, {4096, 258, 258, 32},
    };
    return kEfforts[std::clamp(level, 1, 9) - 1];
}

DeflateParser::DeflateParser(const std::vector<uint8_t> &data, uint32_t maxDistance, int level)
    : data_(data), effort_(effortOf(level)),
      finder_(data.data(), data.size(), maxDistance, effort_.chain, effort_.nice, kHashBytes) {}

lz::Match DeflateParser::find(size_t at, size_t end, size_t oldest, int chain, uint32_t beat) {
    const uint32_t limit = uint32_t(std::min<size_t>(kMaxMatch, end - at));
    const size_t reach = at - oldest;
    return finder_.longestAt(
        at, limit,
        [reach](uint32_t length, uint32_t distance) {
            return distance <= reach && (length > kMinMatch || distance <= kFarForShortest);
        },
        chain, beat);
}

void DeflateParser::parseBlock(size_t start, size_t end, size_t oldest, std::vector<Token> &out) {
    const auto literal = [&](size_t at) { out.push_back({0, data_[at]}); };
    const auto match = [&](const lz::Match &m) {
        out.push_back({uint16_t(m.length), uint16_t(m.distance)});
    };
    size_t at = start;
    if (effort_.lazy == 0) {
        while (at < end) {
            const lz::Match m = find(at, end, oldest, 0, kMinMatch - 1);
            if (!m.length) {
                literal(at++);
                continue;
            }
            match(m);
            at += m.length;
        }
        return;
    }
    // Lazy: before taking a match, look one byte ahead and emit a literal
    // instead when a longer match starts there.
    lz::Match pending; // found at `at` by the previous look-ahead
    while (at < end) {
        const lz::Match current =
            pending.length ? pending : find(at, end, oldest, 0, kMinMatch - 1);
        pending = {};
        if (!current.length) {
            literal(at++);
            continue;
        }
        if (current.length < effort_.lazy && at + 1 < end) {
            const int chain = current.length >= effort_.good ? std::max(1, effort_.chain / 4) : 0;
            const lz::Match next = find(at + 1, end, oldest, chain, current.length);
            if (next.length) {
                literal(at++);
                pending = next;
                continue;
            }
        }
        match(current);
        at += current.length;
    }
}

} // namespace mszipenc
