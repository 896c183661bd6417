#include "quantum_arith_encoder.h"

#include <stdexcept>

namespace {
constexpr int8_t kCodeRead = -1;
}

void QuantumArithmeticEncoder::start() {
    low_ = 0;
    high_ = 0xFFFF;
    pending_ = 0;
    code_.clear();
    reads_.clear();
}

void QuantumArithmeticEncoder::codeBit(int bit) {
    code_.push_back(uint8_t(bit));
    for (; pending_ > 0; --pending_)
        code_.push_back(uint8_t(!bit));
}

void QuantumArithmeticEncoder::encode(QuantumModel &model, int symbol) {
    int i = 0;
    while (i < model.symbols && model.entries[i].symbol != symbol)
        ++i;
    if (i == model.symbols) throw std::invalid_argument("symbol outside the model");
    const uint32_t total = model.entries[0].cumulative;
    const uint32_t range = uint32_t(high_) - low_ + 1;
    const uint16_t low = low_;
    high_ = uint16_t(low + (model.entries[i].cumulative * range) / total - 1);
    low_ = uint16_t(low + (model.entries[i + 1].cumulative * range) / total);
    for (;;) {
        if (((low_ ^ high_) & 0x8000) == 0) {
            codeBit(low_ >> 15);
        } else if ((low_ & 0x4000) && !(high_ & 0x4000)) {
            ++pending_;
            low_ &= 0x3FFF;
            high_ |= 0x4000;
        } else {
            break;
        }
        low_ = uint16_t(low_ << 1);
        high_ = uint16_t((high_ << 1) | 1);
        reads_.push_back(kCodeRead);
    }
    quantumModelAdapt(model, i);
}

void QuantumArithmeticEncoder::raw(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i)
        reads_.push_back(int8_t((value >> i) & 1u));
}

std::vector<uint8_t> QuantumArithmeticEncoder::finish() {
    // After renormalisation low < 0x8000 <= high, so 0x8000 lies in the
    // interval: its top bit resolves the pending bits, its other 15 follow.
    codeBit(1);
    for (int i = 0; i < 15; ++i)
        code_.push_back(0);

    std::vector<uint8_t> bytes;
    uint32_t bitCount = 0;
    auto put = [&](int bit) {
        if (bitCount % 8 == 0) bytes.push_back(0);
        bytes.back() |= uint8_t(bit << (7 - bitCount % 8));
        ++bitCount;
    };
    size_t nextCode = 0;
    for (; nextCode < 16; ++nextCode)
        put(code_[nextCode]);
    for (int8_t read : reads_)
        put(read == kCodeRead ? code_[nextCode++] : read);
    if (nextCode != code_.size()) throw std::logic_error("code bits out of step");
    start();
    return bytes;
}
