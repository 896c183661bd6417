// Bit input of the LZX stream: 16-bit little-endian words, bits taken from the
// most significant end of each word, held left-aligned in a 64-bit buffer.
//
// The reader never touches memory outside the call's data: words past the end
// read as zero. Two limits, counted in consumed bits, give the stream its end
// behaviour. A symbol may not start once every word that begins inside the
// data has been used up (`atSymbolLimit`), and header or tree reading has
// overrun when it needs a word that starts two or more bytes past the data
// (`overrun`); a correct stream never comes near either, and reaching them
// fails the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lzx {

inline uint32_t readLittleEndian32(const uint8_t *p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

class BitReader {
public:
    // A new call's data; the reader is not primed yet.
    void attach(const uint8_t *data, uint32_t count) {
        data_ = data;
        count_ = count;
        pos_ = 0;
        bits_ = 0;
        buffer_ = 0;
    }

    // Starts a fresh run of words at byte offset `at` of the data.
    void prime(size_t at) {
        pos_ = at;
        start_ = at;
        buffer_ = 0;
        bits_ = 0;
        symbolLimit_ = limitFrom(0);
        overrunLimit_ = limitFrom(2);
        refill();
    }

    // Tops the buffer up to at least 48 unread bits (never 64, so that a
    // shift by the count stays defined).
    void refill() {
        if (bits_ >= 48) return;
        if (pos_ + 8 <= count_) {
            refillFast();
            return;
        }
        while (bits_ < 48) {
            uint64_t word = byteAt(pos_) | (byteAt(pos_ + 1) << 8);
            buffer_ |= word << (48 - bits_);
            bits_ += 16;
            pos_ += 2;
        }
    }

    // Bytes the fast refill needs ahead of the reader: two refills of one
    // 8-byte load each, per iteration of a hot loop.
    static constexpr uint32_t kFastMargin = 16;

    // Whether a hot-loop iteration may run without any bound check: the
    // loads of its two refills lie inside the data, and every symbol it
    // starts lies before the symbol limit.
    bool hasFastInput() const { return pos_ + kFastMargin <= count_; }

    // Tops the buffer up to at least 48 unread bits with one unaligned
    // 8-byte load, without a branch; only where the 8 bytes at the reader's
    // position lie inside the data (hasFastInput() holds for two calls). Bits of a partly
    // taken word land below the counted ones: they are the stream's true
    // next bits, so a later refill ORs the same values over them.
    void refillFast() {
        uint64_t raw;
        std::memcpy(&raw, data_ + pos_, 8);
        raw = (raw << 32) | (raw >> 32);
        raw = ((raw & 0x0000FFFF0000FFFFull) << 16) | ((raw >> 16) & 0x0000FFFF0000FFFFull);
        buffer_ |= raw >> bits_;
        const int words = (63 - bits_) >> 4;
        bits_ += 16 * words;
        pos_ += 2 * static_cast<size_t>(words);
    }

    // The top n bits (n <= 32), not consumed.
    uint32_t peek(int n) const { return static_cast<uint32_t>(buffer_ >> (64 - n)); }
    uint64_t buffer() const { return buffer_; }

    void consume(int n) {
        buffer_ <<= n;
        bits_ -= n;
    }

    // Takes n bits (0 <= n <= 17); the caller has refilled.
    uint32_t take(int n) {
        if (n == 0) return 0;
        uint32_t value = peek(n);
        consume(n);
        return value;
    }

    // Takes n bits with a refill first (header and tree reading).
    uint32_t read(int n) {
        refill();
        return take(n);
    }

    bool atSymbolLimit() const { return consumed() >= symbolLimit_; }
    bool overrun() const { return consumed() >= overrunLimit_; }

    // Leaves the bit stream for raw bytes: the rest of the current word is
    // skipped (a whole word when it is exactly used up). Returns the byte
    // offset after it.
    size_t leaveBits() const {
        const uint64_t used = consumed() - 8 * start_;
        return start_ + 2 * ((used >> 4) + 1);
    }

    // Raw byte access at the reader's position (uncompressed blocks).
    size_t position() const { return pos_; }
    void setPosition(size_t at) { pos_ = at; }
    uint32_t count() const { return count_; }
    const uint8_t *data() const { return data_; }

private:
    uint64_t byteAt(size_t at) const { return at < count_ ? data_[at] : 0; }
    uint64_t consumed() const { return 8 * static_cast<uint64_t>(pos_) - bits_; }

    // First consumed-bit position whose word starts `slack` or more bytes
    // past the end of the data.
    uint64_t limitFrom(uint32_t slack) const {
        const uint64_t end = uint64_t{count_} + slack;
        const uint64_t bytes = end > start_ ? end - start_ : 0;
        return 8 * static_cast<uint64_t>(start_) + 16 * ((bytes + 1) / 2);
    }

    const uint8_t *data_ = nullptr;
    uint32_t count_ = 0;
    size_t pos_ = 0;   // next byte to load
    size_t start_ = 0; // where the current run of words began
    // Unread bits, left-aligned. Below the `bits_` counted ones lie zeros or
    // the stream's true next bits (a fast refill's uncounted rest).
    uint64_t buffer_ = 0;
    int bits_ = 0; // counted unread bits in `buffer_`, 0 to 63
    uint64_t symbolLimit_ = 0;
    uint64_t overrunLimit_ = 0;
};

} // namespace lzx
