/*
 * Turns bytes into Quantum data blocks in two passes. quantumParse splits the input into blocks
 * and picks literals and matches with a hash-chain finder and one-step lazy matching.
 * QuantumEncoder then codes each block's tokens through the arithmetic encoder with adaptive
 * models. A match is kept only if quantumMatchCodable accepts it: the finder checks this through
 * the codable callback, and encodeMatch checks it again. Models persist across the blocks of one
 * encoder, while each block restarts the arithmetic coder.
 */
#include "quantum_encoder.h"

#include "hash_chain_finder.h"
#include "quantum/quantum_tables.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The slot whose range holds `value`.
template <size_t N> int slotOf(const std::array<QuantumSlot, N> &slots, uint32_t value) {
    // Advances while the next slot's base is still at most value, so it returns the last slot
    // starting at or below value; a value below slots[0].base still gets slot 0.
    int slot = 0;
    while (slot + 1 < int(N) && slots[slot + 1].base <= value)
        ++slot;
    return slot;
}

// These are the distance limits of the selector-4 and selector-5 match forms, and
// quantumMatchCodable further caps each at the window.
constexpr uint32_t kSelector4Reach = 4096;
constexpr uint32_t kSelector5Reach = 1u << 18;
constexpr uint32_t kNiceLength = 64;
constexpr int kLiteralBits = 8;
constexpr int kMatchSymbolBits = 6; // selector and position slot
constexpr int kLengthSymbolBits = 3;

// Every link of a large window is a cache miss: walk fewer there.
int chainDepth(int windowBits) {
    return windowBits <= 16 ? 32 : 24;
}

// Estimated bits a match saves over literals (a position slot's extra bits
// grow with the distance's bit length, as do the length's).
int gainOf(const lz::Match &match) {
    if (match.length == 0) return 0;
    // Extra distance bits are the bit length of distance + 1 minus 2. Distance 1023 gives
    // clz(1024) = 21, so 9 bits, and a 10-byte match longer than kQuantumLength5 then scores 80 -
    // 6 - 3 - 9 = 62.
    const int offsetBits = std::max(0, 30 - __builtin_clz(match.distance + 1));
    const int lengthBits = match.length > kQuantumLength5 ? kLengthSymbolBits : 0;
    return int(match.length) * kLiteralBits - kMatchSymbolBits - lengthBits - offsetBits;
}

} // namespace

bool quantumMatchCodable(int windowBits, uint32_t length, uint32_t distance) {
    const uint32_t window = 1u << windowBits;
    // Distance 0 and any distance beyond the window are rejected whatever the length.
    if (distance < 1 || distance > window) return false;
    if (length == kQuantumLength4) return distance <= std::min(window, kSelector4Reach);
    if (length == kQuantumLength5) return distance <= std::min(window, kSelector5Reach);
    return length >= kQuantumLength6Min && length <= kQuantumMaxMatch;
}

QuantumEncoder::QuantumEncoder(int windowBits) : windowBits_(windowBits) {
    if (windowBits < kQuantumMinWindowBits || windowBits > kQuantumMaxWindowBits)
        throw std::invalid_argument("window bits out of range");
    reset();
}

void QuantumEncoder::reset() {
    quantumInitModels(models_, windowBits_);
}

void QuantumEncoder::encodeMatch(const QuantumToken &token) {
    if (!quantumMatchCodable(windowBits_, token.length, token.distance))
        throw std::invalid_argument("match cannot be coded");
    int selector = 6;
    if (token.length == kQuantumLength4) selector = 4;
    if (token.length == kQuantumLength5) selector = 5;
    // The decoder must meet these symbols and raw bits in exactly this order: selector, then
    // length slot and its extra bits, then position slot and its extra bits.
    coder_.encode(models_.selector, selector);
    if (selector == 6) {
        const uint32_t value = token.length - kQuantumLength6Min;
        const int slot = slotOf(kQuantumLengthSlot, value);
        coder_.encode(models_.length, slot);
        coder_.raw(value - kQuantumLengthSlot[slot].base, kQuantumLengthSlot[slot].extraBits);
    }
    const uint32_t value = token.distance - 1;
    const int slot = slotOf(kQuantumPositionSlot, value);
    // Each selector has its own position model, so the same distance can cost differently under
    // selectors 4, 5 and 6.
    QuantumModel &positions = selector == 4   ? models_.position4
                              : selector == 5 ? models_.position5
                                              : models_.position6;
    coder_.encode(positions, slot);
    coder_.raw(value - kQuantumPositionSlot[slot].base, kQuantumPositionSlot[slot].extraBits);
}

QuantumBlock QuantumEncoder::encodeBlock(std::span<const QuantumToken> tokens) {
    QuantumBlock block{{}, 0};
    coder_.start();
    for (const QuantumToken &token : tokens) {
        if (token.length == 0) {
            // The top two bits pick one of four literal models and the low six are the symbol:
            // 0xC5 (197) gives selector 3, symbol 5.
            const int selector = token.literal >> 6;
            coder_.encode(models_.selector, selector);
            coder_.encode(models_.literal[selector], token.literal & 63);
        } else {
            encodeMatch(token);
        }
        block.outputSize += token.size();
    }
    block.bytes = coder_.finish();
    return block;
}

std::vector<std::vector<QuantumToken>> quantumParse(std::span<const uint8_t> data, int windowBits,
                                                    uint32_t blockSize) {
    // Lazy evaluation over hash chains: before taking a match shorter than
    // the nice length, look one byte ahead and prefer a literal when the
    // match there saves more bits.
    const uint32_t window = 1u << windowBits;
    // Distance W itself is given up so that the finder's ring stays one window.
    lz::HashChainFinder finder(data.data(), data.size(), window - 1, chainDepth(windowBits),
                               kNiceLength, 3);
    auto codable = [&](uint32_t length, uint32_t distance) {
        return quantumMatchCodable(windowBits, length, distance);
    };
    std::vector<std::vector<QuantumToken>> blocks;
    // The blocks.empty() term makes empty input still yield one empty token list.
    for (size_t start = 0; start < data.size() || blocks.empty(); start += blockSize) {
        const size_t end = std::min(data.size(), start + blockSize);
        std::vector<QuantumToken> &tokens = blocks.emplace_back();
        // Matches never cross the block's end.
        auto bestAt = [&](size_t at) {
            const uint32_t limit = uint32_t(std::min<size_t>(kQuantumMaxMatch, end - at));
            return finder.longestAt(at, limit, codable);
        };
        size_t at = start;
        lz::Match current = at < end ? bestAt(at) : lz::Match{};
        while (at < end) {
            if (current.length && current.length < kNiceLength && at + 1 < end) {
                const lz::Match next = bestAt(at + 1);
                // The literal wins only if the match one byte later scores strictly more; that
                // match then becomes current without searching again.
                if (gainOf(next) > gainOf(current)) {
                    tokens.push_back(QuantumToken::byte(data[at++]));
                    current = next;
                    continue;
                }
            }
            if (current.length) {
                tokens.push_back(QuantumToken::match(current.length, current.distance));
                at += current.length;
            } else {
                tokens.push_back(QuantumToken::byte(data[at++]));
            }
            current = at < end ? bestAt(at) : lz::Match{};
        }
        if (data.empty()) break;
    }
    return blocks;
}

std::vector<QuantumBlock> quantumCompress(std::span<const uint8_t> data, int windowBits,
                                          uint32_t blockSize) {
    QuantumEncoder encoder(windowBits);
    std::vector<QuantumBlock> blocks;
    // A single encoder for all blocks keeps the models adapting across the whole folder.
    for (const auto &tokens : quantumParse(data, windowBits, blockSize))
        blocks.push_back(encoder.encodeBlock(tokens));
    return blocks;
}
