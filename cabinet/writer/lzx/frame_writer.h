// Output of the encoder: data blocks ("frames") of compressed bytes, each
// holding a fixed amount of output. Inside a frame the stream is either bits
// (16-bit little-endian words filled from their most significant bit) or raw
// bytes; a frame that ends in bit mode is padded to a whole word and the next
// frame starts a fresh word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzxenc {

class FrameWriter {
public:
    explicit FrameWriter(uint32_t frameSize) : frameSize_(frameSize) {}

    void writeBits(uint32_t value, int count);
    // Pads the current word with zeros; a whole zero word when `wholeIfEmpty`
    // and the word is empty. Returns whether a whole word was written.
    bool padWord(bool wholeIfEmpty);
    void writeByte(uint8_t byte);
    void writeBytes(const uint8_t *bytes, size_t count);
    // Switches between bit output and raw bytes (the current word must be empty).
    void setBitMode(bool bits) { bitMode_ = bits; }
    bool bitMode() const { return bitMode_; }

    // Accounts for `count` bytes of output in the current frame; the frame is
    // closed when it is full. The caller never lets a piece cross a frame end.
    void produced(uint32_t count);
    uint32_t roomInFrame() const { return open_ ? frameSize_ - produced_ : frameSize_; }

    // Closes the last frame; returns frames and their output sizes.
    void finish(std::vector<std::vector<uint8_t>> &frames, std::vector<uint32_t> &sizes);

private:
    void openFrameIfNeeded();
    void closeFrame();

    uint32_t frameSize_;
    std::vector<std::vector<uint8_t>> frames_;
    std::vector<uint32_t> sizes_;
    std::vector<uint8_t> current_;
    bool open_ = false;
    uint32_t produced_ = 0;
    bool bitMode_ = true;
    uint64_t word_ = 0; // pending bits, the oldest highest; only the low wordBits_ are set
    int wordBits_ = 0;  // always < 16 between calls
};

} // namespace lzxenc
