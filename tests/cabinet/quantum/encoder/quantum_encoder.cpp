/*
 * Compresses a byte buffer into Quantum blocks in two passes. quantumParse greedily cuts the data
 * into one token list per block, each token a literal or a back-reference, and finds the
 * back-references with hash chains over 3-byte prefixes. quantumCompress then codes every list
 * with a single QuantumEncoder. The encoder's adaptive models persist from block to block, so
 * blocks must be encoded in order, and a decoder has to see them in that same order.
 * quantumMatchCodable is the one rule that parser and encoder share for which length and distance
 * pairs a match may use.
 */
#include "quantum_encoder.h"

#include "quantum/quantum_tables.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The slot whose range holds `value`.
template <size_t N> int slotOf(const std::array<QuantumSlot, N> &slots, uint32_t value) {
    // Linear scan for the last slot whose base is <= value. It relies on the bases rising and on
    // slots[0].base being <= value. For example, value 7 against length bases 6 and 8 stops at the
    // slot with base 6, leaving 1 for the extra bits.
    int slot = 0;
    while (slot + 1 < int(N) && slots[slot + 1].base <= value)
        ++slot;
    return slot;
}

// Matches of the two shortest lengths use their own position models, which reach only these
// distances; any longer match may reach the whole window.
constexpr uint32_t kSelector4Reach = 4096;
constexpr uint32_t kSelector5Reach = 1u << 18;

} // namespace

// The distance must lie in 1..window in every case. Each of the two short lengths adds its own
// reach, capped by the window. Every other length is codable anywhere in the window if it lies in
// the selector-6 range. For example, with 10 window bits a distance of 2000 exceeds 1024 and fails
// whatever the length.
bool quantumMatchCodable(int windowBits, uint32_t length, uint32_t distance) {
    const uint32_t window = 1u << windowBits;
    if (distance < 1 || distance > window) return false;
    if (length == kQuantumLength4) return distance <= std::min(window, kSelector4Reach);
    if (length == kQuantumLength5) return distance <= std::min(window, kSelector5Reach);
    return length >= kQuantumLength6Min && length <= kQuantumMaxMatch;
}

// The window size is checked before reset(), so models are never built for an unsupported window.
QuantumEncoder::QuantumEncoder(int windowBits) : windowBits_(windowBits) {
    if (windowBits < kQuantumMinWindowBits || windowBits > kQuantumMaxWindowBits)
        throw std::invalid_argument("window bits out of range");
    reset();
}

// Only the models are reset here; the range coder is restarted by each encodeBlock call.
void QuantumEncoder::reset() {
    quantumInitModels(models_, windowBits_);
}

void QuantumEncoder::encodeMatch(const QuantumToken &token) {
    // The check runs before anything is coded, so a rejected token leaves the stream and models
    // unchanged.
    if (!quantumMatchCodable(windowBits_, token.length, token.distance))
        throw std::invalid_argument("match cannot be coded");
    int selector = 6;
    if (token.length == kQuantumLength4) selector = 4;
    if (token.length == kQuantumLength5) selector = 5;
    coder_.encode(models_.selector, selector);
    if (selector == 6) {
        // Long lengths are coded as a slot plus raw extra bits, relative to the smallest
        // selector-6 length.
        const uint32_t value = token.length - kQuantumLength6Min;
        const int slot = slotOf(kQuantumLengthSlot, value);
        coder_.encode(models_.length, slot);
        coder_.raw(value - kQuantumLengthSlot[slot].base, kQuantumLengthSlot[slot].extraBits);
    }
    // Distance 0 cannot occur, so distance - 1 is coded. For example, distance 6 gives value 5,
    // which is slot 4 (base 4, 1 extra bit) with raw bits 1.
    const uint32_t value = token.distance - 1;
    const int slot = slotOf(kQuantumPositionSlot, value);
    // Each selector has its own position model, and each model's slot count matches that
    // selector's reach.
    QuantumModel &positions = selector == 4   ? models_.position4
                              : selector == 5 ? models_.position5
                                              : models_.position6;
    coder_.encode(positions, slot);
    coder_.raw(value - kQuantumPositionSlot[slot].base, kQuantumPositionSlot[slot].extraBits);
}

// A fresh coder is started and finished for each block, while the models carry over. outputSize
// sums the bytes the tokens expand to.
QuantumBlock QuantumEncoder::encodeBlock(std::span<const QuantumToken> tokens) {
    QuantumBlock block{{}, 0};
    coder_.start();
    for (const QuantumToken &token : tokens) {
        if (token.length == 0) {
            // A literal is split into its top two bits, used as the selector (0..3), and its low
            // six bits, coded in that selector's literal model. For example, 'a' (97) gives
            // selector 1 and symbol 33.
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

// Each block holds tokens for at most blockSize input bytes. Matches may reach back into earlier
// blocks within the window, but never past the current block's end. Empty input yields one empty
// block.
std::vector<std::vector<QuantumToken>> quantumParse(std::span<const uint8_t> data, int windowBits,
                                                    uint32_t blockSize) {
    constexpr int kHashBits = 15;
    constexpr int kChainDepth = 48;
    const uint32_t window = 1u << windowBits;
    std::vector<int32_t> head(1u << kHashBits, -1);
    std::vector<int32_t> previous(data.size(), -1);
    auto hash = [&](size_t at) {
        const uint32_t v = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
        // A multiplicative hash of three little-endian bytes, keeping its top kHashBits bits.
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    auto insert = [&](size_t at) {
        // Positions with fewer than three bytes left are never hashed, because the hash reads at +
        // 2.
        if (at + 3 > data.size()) return;
        const uint32_t h = hash(at);
        previous[at] = head[h];
        head[h] = int32_t(at);
    };

    std::vector<std::vector<QuantumToken>> blocks;
    // `blocks.empty()` makes empty data still produce one (empty) block.
    for (size_t start = 0; start < data.size() || blocks.empty(); start += blockSize) {
        const size_t end = std::min(data.size(), start + blockSize);
        std::vector<QuantumToken> &tokens = blocks.emplace_back();
        size_t at = start;
        while (at < end) {
            uint32_t bestLength = 0, bestDistance = 0;
            // Capping at the block end keeps every match inside the current block.
            const uint32_t limit = uint32_t(std::min<size_t>(kQuantumMaxMatch, end - at));
            if (limit >= kQuantumLength4 && at + 3 <= data.size()) {
                int32_t candidate = head[hash(at)];
                for (int depth = 0; candidate >= 0 && depth < kChainDepth; ++depth) {
                    const uint32_t distance = uint32_t(at - size_t(candidate));
                    // Chains run from newer to older positions, so once one candidate is too far
                    // away, all later ones are too.
                    if (distance > window) break;
                    uint32_t length = 0;
                    // Source and target may overlap, which allows distance 1 to repeat a single
                    // byte.
                    while (length < limit && data[candidate + length] == data[at + length])
                        ++length;
                    // Shorten to a length this distance can code.
                    while (length >= kQuantumLength4 &&
                           !quantumMatchCodable(windowBits, length, distance))
                        --length;
                    // A strict comparison keeps the nearest candidate when lengths tie, since
                    // nearer candidates are found first.
                    if (length >= kQuantumLength4 && length > bestLength) {
                        bestLength = length;
                        bestDistance = distance;
                    }
                    candidate = previous[candidate];
                }
            }
            if (bestLength) {
                tokens.push_back(QuantumToken::match(bestLength, bestDistance));
            } else {
                tokens.push_back(QuantumToken::byte(data[at]));
                bestLength = 1;
            }
            // Every covered position is inserted, including those inside a match, so that later
            // searches can find them.
            for (uint32_t i = 0; i < bestLength; ++i)
                insert(at + i);
            at += bestLength;
        }
        if (data.empty()) break;
    }
    return blocks;
}

std::vector<QuantumBlock> quantumCompress(std::span<const uint8_t> data, int windowBits,
                                          uint32_t blockSize) {
    // One encoder serves all blocks, so the models adapt across the whole input.
    QuantumEncoder encoder(windowBits);
    std::vector<QuantumBlock> blocks;
    for (const auto &tokens : quantumParse(data, windowBits, blockSize))
        blocks.push_back(encoder.encodeBlock(tokens));
    return blocks;
}
