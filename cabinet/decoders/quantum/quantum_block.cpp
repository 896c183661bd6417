// Decoding of one data block: the arithmetic decoder over the adaptive
// models, raw extra bits, and the LZ77 copy into the window.
//
// Where the time goes. Every byte of output costs at least two arithmetic-
// coded symbols (selector and literal), and the symbols form one serial
// chain: each needs the registers the previous one left. Per symbol the chain
// is: one 32-bit division (the code's place on the model's scale), a linear
// search of the model's entries from the most frequent, two scalings of
// cumulative frequencies to the range, and the renormalisation. What is done
// to keep that chain short:
//  - Divisions: only the first one divides. The new high and low divide by
//    the model's total, which is at most kQuantumModelLimit, so they multiply
//    by a reciprocal from a table and shift instead (exact; see
//    quantum_reciprocal.h).
//  - Registers: low, high and code live in 32-bit words inside the decoder,
//    which is forced inline into the item loop with its renormalisation.
//  - Renormalisation: no bit loop. One count-leading-zeros gives the leading
//    bits that low and high share, a count of leading ones the underflow
//    steps that follow (the interval straddles the middle closely); both are
//    applied with shifts and masks, and their code bits read in one request.
//  - Bit buffer: a 64-bit word, left-aligned, refilled only when a request
//    needs more bits than it holds, by one unaligned 8-byte load while 8
//    bytes remain. Raw extra bits (up to 19) come out of it in one shift.
//  - Adaptation: the entries' cumulative frequencies sit in the low halves
//    of 32-bit words and never carry, so raising entries 0 to i is a run of
//    word additions, four at a time with the step masked past i (see
//    quantumModelAdapt).
//  - Copies: in memory mode the block decodes into the output alone, and the
//    window receives the block's bytes in one copy at its end; a literal is
//    one store. A match reads from the output when its source lies in this
//    block and from the window otherwise. Where the output has room, matches
//    whose source lies at least 16 bytes back go in 16-byte chunks (the
//    excess past the match is overwritten by what follows); short distances
//    repeat byte by byte. A source that wraps round the window or runs into
//    the block is read byte by byte. Spill mode pages each byte through
//    quantum_spill.cpp instead.

#include "quantum_context.h"
#include "quantum_reciprocal.h"
#include "quantum_tables.h"

#include <bit>
#include <cstring>

namespace {

// Bits of the block, most significant first, through a 64-bit buffer. While
// 8 bytes remain a refill loads them as one big-endian word and keeps the
// whole bytes that fit; near the end it goes a byte at a time. Reading past
// the last byte yields 0 bits; the input counts as exhausted once such a bit
// has been taken.
class BitInput {
public:
    BitInput(const uint8_t *input, uint32_t count)
        : next_(input), end_(input + count), limit_(8 * uint64_t{count}) {}

    // The next n bits (0 to 32) as a number, the first bit most significant.
    uint32_t bits(int n) {
        if (available_ < n) refill();
        // Two shifts, so that n = 0 needs no branch (a shift by 64 is undefined).
        const auto value = static_cast<uint32_t>((buffer_ >> 1) >> (63 - n));
        buffer_ <<= n;
        available_ -= n;
        consumed_ += static_cast<uint64_t>(n);
        return value;
    }

    bool exhausted() const { return consumed_ > limit_; }

private:
    void refill() {
        if (end_ - next_ >= 8) {
            // The word's bits past the whole bytes taken land below
            // `available_`; the next refill ORs the same bits there again.
            uint64_t word;
            std::memcpy(&word, next_, sizeof word);
            if constexpr (std::endian::native == std::endian::little)
                word = __builtin_bswap64(word);
            buffer_ |= word >> available_;
            next_ += (63 - available_) >> 3;
            available_ |= 56;
            return;
        }
        while (available_ <= 56) {
            const uint64_t byte = next_ < end_ ? *next_++ : 0;
            buffer_ |= byte << (56 - available_);
            available_ += 8;
        }
    }

    const uint8_t *next_;
    const uint8_t *end_;
    uint64_t limit_;        // bits in the block
    uint64_t consumed_ = 0; // bits taken so far, past the end included
    uint64_t buffer_ = 0;   // unread bits, left-aligned; below them only bits that follow
    int available_ = 0;     // unread bits in `buffer_`, 0 to 63 after a refill
};

// The arithmetic decoder with 16-bit low, high and code registers, held in
// 32-bit words. Invariant (whatever the input bits): low <= code <= high, and
// after renormalisation high - low >= 0x4000, so the range exceeds every
// model total and every symbol's scaled interval is at least 4 wide.
class ArithmeticDecoder {
public:
    explicit ArithmeticDecoder(BitInput &in) : in_(in) { code_ = in_.bits(16); }

    [[gnu::always_inline]] int decode(QuantumModel &model) {
        const QuantumModelEntry *entry = model.entries;
        const uint32_t total = entry[0].cumulative;
        const uint32_t range = high_ - low_ + 1;
        // The one division per symbol: where the code lies on the model's
        // scale, 0 to total - 1 by the invariant.
        const uint32_t target = ((code_ - low_ + 1) * total - 1) / range;
        // Scanned one entry at a time: the branch predictor usually guesses
        // where the scan ends, which keeps the scan off the chain, while a
        // vector search would add its latency to every symbol.
        int i = 0;
        while (entry[i + 1].cumulative > target)
            ++i;
        const int symbol = entry[i].symbol;
        high_ = low_ + quantumDivideByTotal(entry[i].cumulative * range, total) - 1;
        low_ += quantumDivideByTotal(entry[i + 1].cumulative * range, total);
        renormalise();
        quantumModelAdapt(model, i);
        return symbol;
    }

private:
    // Shifts out the n leading bits that low and high share, then the k
    // underflow steps (low 01..., high 10...: the interval straddles the
    // middle closely), each of which drops the second bit of all three
    // registers. Both counts come from count-leading-zeros; the n + k new
    // code bits are read at once.
    [[gnu::always_inline]] void renormalise() {
        const int n = std::countl_zero(uint16_t(low_ ^ high_));
        const uint32_t ones = (1u << n) - 1;
        low_ = (low_ << n) & 0xFFFF;
        high_ = ((high_ << n) | ones) & 0xFFFF;
        // low now starts with 0 and high with 1; count the 1s of low that
        // face 0s of high after that.
        const int k = std::countl_one(uint16_t((low_ & ~high_) << 1));
        const uint32_t fresh = in_.bits(n + k);
        const uint32_t underflowOnes = (1u << k) - 1;
        const uint32_t code = ((code_ << n) | (fresh >> k)) & 0xFFFF;
        low_ = (low_ << k) & 0x7FFF;
        high_ = ((high_ << k) & 0xFFFF) | 0x8000 | underflowOnes;
        code_ = (code & 0x8000) | ((code << k) & 0x7FFF) | (fresh & underflowOnes);
    }

    BitInput &in_;
    uint32_t low_ = 0;       // 0 to 0xFFFF
    uint32_t high_ = 0xFFFF; // low to 0xFFFF
    uint32_t code_ = 0;      // low to high
};

// Matches are copied in chunks of this many bytes where the buffers have room
// for the last chunk's excess.
constexpr uint32_t kCopyChunk = 16;

// Copies `length` bytes in whole chunks (the excess up to the next chunk is
// overwritten later or lies in free room). The source may overlap the
// destination only if it starts at least one chunk before it.
void copyChunks(uint8_t *to, const uint8_t *from, uint32_t length) {
    for (uint32_t i = 0; i < length; i += kCopyChunk)
        std::memcpy(to + i, from + i, kCopyChunk);
}

uint32_t roundUpToChunk(uint32_t length) {
    return (length + kCopyChunk - 1) & ~(kCopyChunk - 1);
}

// Memory mode. The block decodes into the output alone, and the window takes
// the block's bytes when it ends: a match's source lies either in this
// block's output (read there) or before the block (read from the window,
// which still holds those bytes since a source lies at most W back).
struct MemoryWindow {
    uint8_t *window;
    uint32_t mask;
    uint8_t *output;      // the block's output; output[0] is position `start`
    uint32_t start;       // position of the block's first byte
    uint32_t outputCount; // bytes the output holds

    bool put(uint32_t, uint8_t) { return true; }

    bool copy(uint32_t position, uint32_t source, uint32_t length, uint8_t *to) {
        const uint32_t distance = position - source;
        // Bytes from `to` to the output's end; at least `length`.
        const uint32_t room = outputCount - (position - start);
        const bool chunksFit = roundUpToChunk(length) <= room;
        if (source >= start) {
            const uint8_t *from = to - distance;
            if (distance >= kCopyChunk && chunksFit) {
                copyChunks(to, from, length);
                return true;
            }
            // Overlapping copies repeat the last `distance` bytes.
            for (uint32_t i = 0; i < length; ++i)
                to[i] = from[i];
            return true;
        }
        const uint32_t from = source & mask;
        if (length <= start - source && from + length <= mask + 1) {
            // Entirely before the block and not wrapping round the window.
            if (chunksFit && from + roundUpToChunk(length) <= mask + 1)
                copyChunks(to, window + from, length);
            else
                std::memcpy(to, window + from, length);
            return true;
        }
        // Across the window's end or into the block: byte by byte.
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t at = source + i;
            to[i] = at < start ? window[at & mask] : output[at - start];
        }
        return true;
    }

    // Puts the block's bytes (the last W of them) into the window.
    bool finish(uint32_t produced) {
        const uint32_t count = produced < mask + 1 ? produced : mask + 1;
        const uint8_t *from = output + (produced - count);
        const uint32_t at = (start + produced - count) & mask;
        const uint32_t first = count < mask + 1 - at ? count : mask + 1 - at;
        std::memcpy(window + at, from, first);
        std::memcpy(window, from + first, count - first);
        return true;
    }
};

// ... or the paged window of spill mode.
struct SpillWindow {
    QuantumSpill *spill;
    uint32_t mask;

    bool put(uint32_t, uint8_t byte) { return quantumSpillPut(*spill, byte); }
    bool copy(uint32_t, uint32_t source, uint32_t length, uint8_t *output) {
        return quantumSpillCopy(*spill, source & mask, length, mask, output);
    }
    bool finish(uint32_t) { return true; }
};

template <class Window>
bool decodeItems(QuantumContext &context, Window window, BitInput &in, uint8_t *output,
                 uint32_t outputCount) {
    QuantumModels &models = context.models;
    ArithmeticDecoder decoder(in);
    uint32_t counter = context.outputCounter;
    uint32_t produced = 0;
    bool failed = false;
    while (produced < outputCount && !in.exhausted()) {
        const int selector = decoder.decode(models.selector);
        if (selector < 4) {
            const auto byte = uint8_t(decoder.decode(models.literal[selector]) + 64 * selector);
            output[produced++] = byte;
            if (!window.put(counter++, byte)) {
                failed = true; // spill failure
                break;
            }
            continue;
        }
        uint32_t length;
        QuantumModel *positions;
        if (selector == 4) {
            length = kQuantumLength4;
            positions = &models.position4;
        } else if (selector == 5) {
            length = kQuantumLength5;
            positions = &models.position5;
        } else {
            const QuantumSlot &slot = kQuantumLengthSlot[decoder.decode(models.length)];
            length = slot.base + in.bits(slot.extraBits) + kQuantumLength6Min;
            positions = &models.position6;
        }
        const QuantumSlot &slot = kQuantumPositionSlot[decoder.decode(*positions)];
        const uint32_t distance = slot.base + in.bits(slot.extraBits) + 1;
        if (outputCount - produced < length) {
            failed = true; // the match runs past the block's output
            break;
        }
        if (distance > counter) {
            // Before the folder's first byte the window holds an earlier
            // folder's data (or zeros): copying it would leak that folder
            // into this one.
            failed = true;
            break;
        }
        if (!window.copy(counter, counter - distance, length, output + produced)) {
            failed = true; // spill failure
            break;
        }
        produced += length;
        counter += length;
    }
    context.outputCounter = counter;
    window.finish(produced);
    return !failed && !in.exhausted();
}

} // namespace

bool quantumDecodeBlock(QuantumContext &context, const uint8_t *input, uint32_t inputCount,
                        uint8_t *output, uint32_t outputCount) {
    BitInput in(input, inputCount);
    if (context.window)
        return decodeItems(context,
                           MemoryWindow{context.window, context.windowMask, output,
                                        context.outputCounter, outputCount},
                           in, output, outputCount);
    return decodeItems(context, SpillWindow{&context.spill, context.windowMask}, in, output,
                       outputCount);
}
