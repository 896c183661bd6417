/*
 * Implements a 16-bit arithmetic coder and the bit buffer it writes into. encode narrows [low_,
 * high_] for each symbol, appends the code bits that renormalisation resolves to code_, and logs
 * each run of shifts in reads_, while raw only logs its bits. finish flushes the interval, then
 * replays reads_ to interleave code bits and raw bits into one stream in the order they are read
 * back, and restarts the encoder for the next block.
 */
#include "quantum_arith_encoder.h"

#include "quantum/quantum_reciprocal.h"

#include <bit>
#include <cstring>
#include <stdexcept>

void QuantumBitString::clear() {
    bytes_.clear();
    pending_ = 0;
    pendingCount_ = 0;
    size_ = 0;
}

void QuantumBitString::append(uint32_t value, int count) {
    if (count == 0) return;
    // Masking first drops stray high bits of value, and the 64-bit shift also allows count 32;
    // with fewer than 8 bits pending, at most 39 bits are held. For example, append(5, 3) on an
    // empty string puts 101 in the top three bits.
    const uint64_t bits = uint64_t(value) & ((uint64_t{1} << count) - 1);
    pending_ |= bits << (64 - pendingCount_ - count);
    pendingCount_ += count;
    size_ += uint64_t(count);
    while (pendingCount_ >= 8) {
        bytes_.push_back(uint8_t(pending_ >> 56));
        pending_ <<= 8;
        pendingCount_ -= 8;
    }
}

void QuantumBitString::appendRun(int bit, uint32_t count) {
    const uint32_t ones = bit ? 0xFFFFFFFF : 0;
    for (; count >= 32; count -= 32)
        append(ones, 32);
    append(ones, int(count));
}

std::vector<uint8_t> &QuantumBitString::finish() {
    if (pendingCount_ > 0) bytes_.push_back(uint8_t(pending_ >> 56));
    pending_ = 0;
    pendingCount_ = 0;
    return bytes_;
}

uint32_t QuantumBitString::extract(uint64_t offset, int count) const {
    // Without this early return the shift below would move a 64-bit word right by 64, which is
    // undefined.
    if (count == 0) return 0;
    // Up to 39 bits from the byte holding `offset`; bytes past the end read as 0.
    uint64_t word = 0;
    const size_t first = size_t(offset / 8);
    for (size_t i = 0; i < 8 && first + i < bytes_.size(); ++i)
        word |= uint64_t(bytes_[first + i]) << (56 - 8 * i);
    // Example: with bytes AB CD, extract(4, 8) shifts the word left by 4 to BC D0 and returns its
    // top 8 bits, 0xBC.
    return uint32_t((word << (offset % 8)) >> (64 - count));
}

void QuantumArithmeticEncoder::start() {
    low_ = 0;
    high_ = 0xFFFF;
    underflow_ = 0;
    code_.clear();
    reads_.clear();
}

void QuantumArithmeticEncoder::encode(QuantumModel &model, int symbol) {
    int i = 0;
    while (i < model.symbols && model.entries[i].symbol != symbol)
        ++i;
    // entries[i + 1] is read below, so the model needs an entry past its last symbol;
    // entries[0].cumulative serves as the total.
    if (i == model.symbols) throw std::invalid_argument("symbol outside the model");
    const uint32_t total = model.entries[0].cumulative;
    const uint32_t range = uint32_t(high_) - low_ + 1;
    const uint32_t low = low_;
    uint32_t high = low + quantumDivideByTotal(model.entries[i].cumulative * range, total) - 1;
    uint32_t newLow = low + quantumDivideByTotal(model.entries[i + 1].cumulative * range, total);
    // The decoder's renormalisation, as counts: n leading bits that low and
    // high share are resolved (the first also resolves the underflow bits),
    // then k underflow steps are deferred.
    const int n = std::countl_zero(uint16_t(newLow ^ high));
    if (n > 0) {
        const uint32_t shared = newLow >> (16 - n);
        const int first = int(shared >> (n - 1)) & 1;
        code_.append(uint32_t(first), 1);
        code_.appendRun(!first, underflow_);
        underflow_ = 0;
        code_.append(shared, n - 1);
    }
    newLow = (newLow << n) & 0xFFFF;
    high = ((high << n) | ((1u << n) - 1)) & 0xFFFF;
    // Positions from bit 14 down where low is 1 and high is 0 are underflow. Example: low 0x4000
    // and high 0xBFFF give n 0 and k 1, leaving low_ 0 and high_ 0xFFFF.
    const int k = std::countl_one(uint16_t((newLow & ~high) << 1));
    underflow_ += uint32_t(k);
    low_ = uint16_t((newLow << k) & 0x7FFF);
    high_ = uint16_t(((high << k) & 0xFFFF) | 0x8000 | ((1u << k) - 1));
    // Each resolved or deferred step is one shift that consumes one code bit, so the n + k steps
    // are logged as a single run.
    if (n + k > 0) reads_.push_back({false, uint8_t(n + k), 0});
    quantumModelAdapt(model, i);
}

void QuantumArithmeticEncoder::raw(uint32_t value, int count) {
    if (count > 0) reads_.push_back({true, uint8_t(count), value});
}

std::vector<uint8_t> QuantumArithmeticEncoder::finish() {
    // After renormalisation low < 0x8000 <= high, so 0x8000 lies in the
    // interval: its top bit resolves the underflow bits, its other 15 follow.
    code_.append(1, 1);
    code_.appendRun(0, underflow_);
    code_.append(0, 15);
    const uint64_t codeBits = code_.size();
    // extract needs this call first, because until then the last few bits sit in pending_ rather
    // than in the bytes.
    code_.finish();

    QuantumBitString stream;
    uint64_t nextCode = 16;
    stream.append(code_.extract(0, 16), 16);
    for (const Read &read : reads_) {
        if (read.raw) {
            stream.append(read.value, read.count);
            continue;
        }
        stream.append(code_.extract(nextCode, read.count), read.count);
        nextCode += read.count;
    }
    // Each logged shift yields exactly one code bit, either at once or when its underflow
    // resolves, and the flush adds 16. So code_ must hold 16 plus the sum of all runs.
    if (nextCode != codeBits) throw std::logic_error("code bits out of step");
    std::vector<uint8_t> bytes = std::move(stream.finish());
    start();
    return bytes;
}
