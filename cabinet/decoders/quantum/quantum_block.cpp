// Decoding of one data block: the arithmetic decoder over the adaptive
// models, raw extra bits, and the LZ77 copy into the window.
//
// Where the time goes. Every byte of output costs at least two arithmetic-
// coded symbols (selector and literal), and each symbol three 32-bit
// divisions (the target, then the new high and low), a linear search of the
// model's entries from the most frequent, and an adaptation that adds to
// every entry up to the symbol's. That is why this decoder runs at a
// fraction of a Huffman decoder's speed; what can be made cheap is around
// it:
//  - Bit buffer: a 64-bit word, left-aligned, topped up a byte at a time
//    only when a request needs more bits than it holds. Raw extra bits (up to
//    19) come out of it in one shift.
//  - Renormalisation: the leading bits that low and high share are shifted
//    out together (counted with one count-leading-zeros), taking that many
//    code bits at once; only the rare underflow case goes a bit at a time.
//  - Adaptation: the entries' cumulative frequencies sit in the low halves
//    of 32-bit words and never carry, so raising entries 0 to i is a run of
//    word additions that the compiler vectorises.
//  - Copies: a match that neither wraps nor overlaps is copied inline when
//    it is short (most are 3 to 5 bytes) and with memmove and memcpy when
//    long; the rest goes byte by byte.
#include "quantum_context.h"
#include "quantum_tables.h"

#include <bit>
#include <cstring>

namespace {

// Bits of the block, most significant first, through a 64-bit buffer that a
// refill tops up a byte at a time. Reading past the last byte yields 0 bits;
// the input counts as exhausted once such a bit has been taken.
class BitInput {
public:
    BitInput(const uint8_t *input, uint32_t count)
        : next_(input), end_(input + count), limit_(8 * uint64_t{count}) {}

    // The next n bits (0 to 32) as a number, the first bit most significant.
    uint32_t bits(int n) {
        if (n == 0) return 0;
        if (available_ < n) refill();
        const auto value = static_cast<uint32_t>(buffer_ >> (64 - n));
        buffer_ <<= n;
        available_ -= n;
        consumed_ += static_cast<uint64_t>(n);
        return value;
    }

    bool exhausted() const { return consumed_ > limit_; }

private:
    void refill() {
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
    uint64_t buffer_ = 0;   // unread bits, left-aligned
    int available_ = 0;     // unread bits in `buffer_`, 0 to 64
};

// The arithmetic decoder with 16-bit low, high and code registers.
class ArithmeticDecoder {
public:
    explicit ArithmeticDecoder(BitInput &in) : in_(in) { code_ = uint16_t(in_.bits(16)); }

    int decode(QuantumModel &model) {
        const QuantumModelEntry *entry = model.entries;
        const uint32_t total = entry[0].cumulative;
        const uint32_t range = uint32_t(high_) - low_ + 1;
        // The quotient is read as a signed 16-bit number; a negative target
        // compares above every cumulative value and selects entry 0.
        const uint32_t quotient = ((uint32_t(code_) - low_ + 1) * total - 1) / range;
        const uint32_t target = uint32_t(int32_t(int16_t(uint16_t(quotient))));
        int i = 0;
        while (entry[i + 1].cumulative > target)
            ++i;
        const int symbol = entry[i].symbol;
        const uint16_t low = low_;
        high_ = uint16_t(low + (entry[i].cumulative * range) / total - 1);
        low_ = uint16_t(low + (entry[i + 1].cumulative * range) / total);
        renormalise();
        quantumModelAdapt(model, i);
        return symbol;
    }

private:
    // Shifts out the leading bits that low and high share, all at once, then
    // handles the underflow case (the interval straddles the middle closely)
    // one shift at a time, as long as it lasts.
    void renormalise() {
        for (;;) {
            const uint32_t differ = uint32_t(low_ ^ high_);
            if (!(differ & 0x8000)) {
                const int n = differ ? std::countl_zero(uint16_t(differ)) : 16;
                shift(n);
                continue;
            }
            if (!((low_ & 0x4000) && !(high_ & 0x4000))) return;
            code_ ^= 0x4000;
            low_ &= 0x3FFF;
            high_ |= 0x4000;
            shift(1);
        }
    }

    void shift(int n) {
        low_ = uint16_t(uint32_t(low_) << n);
        high_ = uint16_t((uint32_t(high_) << n) | ((1u << n) - 1));
        code_ = uint16_t((uint32_t(code_) << n) | in_.bits(n));
    }

    BitInput &in_;
    uint16_t low_ = 0;
    uint16_t high_ = 0xFFFF;
    uint16_t code_ = 0;
};

// Matches up to this long are copied inline rather than by library calls.
constexpr uint32_t kShortCopy = 16;

// Where decoded bytes go besides the output: the in-memory window.
struct MemoryWindow {
    uint8_t *window;
    uint32_t mask;

    bool put(uint32_t position, uint8_t byte) {
        window[position & mask] = byte;
        return true;
    }
    bool copy(uint32_t position, uint32_t source, uint32_t length, uint8_t *output) {
        const uint32_t from = source & mask, to = position & mask;
        if (position - source >= length && from + length <= mask && to + length <= mask) {
            // Neither end wraps and no byte is both written and later read:
            // one move. (With a distance near W the source lies just ahead
            // of the destination, which a forward move handles.)
            if (length <= kShortCopy) {
                // Most matches are a few bytes long: a call each would cost
                // more than the copy.
                for (uint32_t i = 0; i < length; ++i)
                    output[i] = window[to + i] = window[from + i];
                return true;
            }
            std::memmove(window + to, window + from, length);
            std::memcpy(output, window + to, length);
            return true;
        }
        for (uint32_t i = 0; i < length; ++i) {
            const uint8_t byte = window[(source + i) & mask];
            window[(position + i) & mask] = byte;
            output[i] = byte;
        }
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
    return !failed && !in.exhausted();
}

} // namespace

bool quantumDecodeBlock(QuantumContext &context, const uint8_t *input, uint32_t inputCount,
                        uint8_t *output, uint32_t outputCount) {
    BitInput in(input, inputCount);
    if (context.window)
        return decodeItems(context, MemoryWindow{context.window, context.windowMask}, in, output,
                           outputCount);
    return decodeItems(context, SpillWindow{&context.spill, context.windowMask}, in, output,
                       outputCount);
}
