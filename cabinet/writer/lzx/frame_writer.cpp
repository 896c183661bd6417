/*
 * Collects LZX output into frames. Bits pack into 16-bit little-endian words, and raw bytes may
 * only go between words. Callers report each piece's uncompressed yield through produced, which
 * closes the frame at exactly frameSize_. finish hands over the frames and their sizes.
 */
#include "frame_writer.h"

#include <stdexcept>

namespace lzxenc {

// Frames open lazily on the first write, so no empty frame follows the last close.
void FrameWriter::openFrameIfNeeded() {
    if (open_) return;
    open_ = true;
    current_.clear();
    produced_ = 0;
    word_ = 0;
    wordBits_ = 0;
}

void FrameWriter::writeBits(uint32_t value, int count) {
    openFrameIfNeeded();
    if (count == 0) return;
    // Bits collect below the top of `word_`; every 16 complete bits leave as
    // one little-endian word.
    word_ = (word_ << count) | (value & ((uint64_t{1} << count) - 1));
    wordBits_ += count;
    while (wordBits_ >= 16) {
        wordBits_ -= 16;
        const uint32_t word = uint32_t(word_ >> wordBits_) & 0xFFFF;
        current_.push_back(static_cast<uint8_t>(word));
        current_.push_back(static_cast<uint8_t>(word >> 8));
    }
    // Only the bits still short of a word stay in word_. Writing 3 bits and then 13 emits one
    // word, low byte first.
    word_ &= (uint64_t{1} << wordBits_) - 1;
}

bool FrameWriter::padWord(bool wholeIfEmpty) {
    openFrameIfNeeded();
    if (wordBits_ > 0) {
        writeBits(0, 16 - wordBits_);
        return false;
    }
    // When already aligned, a whole zero word is written only on request, and the result reports
    // whether it was.
    if (wholeIfEmpty) writeBits(0, 16);
    return wholeIfEmpty;
}

void FrameWriter::writeByte(uint8_t byte) {
    openFrameIfNeeded();
    if (wordBits_ != 0) throw std::logic_error("raw byte inside a bit word");
    current_.push_back(byte);
}

void FrameWriter::writeBytes(const uint8_t *bytes, size_t count) {
    openFrameIfNeeded();
    if (wordBits_ != 0) throw std::logic_error("raw bytes inside a bit word");
    current_.insert(current_.end(), bytes, bytes + count);
}

void FrameWriter::produced(uint32_t count) {
    openFrameIfNeeded();
    if (count > frameSize_ - produced_) throw std::logic_error("output crosses a frame end");
    produced_ += count;
    if (produced_ == frameSize_) closeFrame();
}

void FrameWriter::closeFrame() {
    // Bit-mode frames are padded to a word boundary, so each frame ends on whole words.
    if (bitMode_) padWord(false);
    frames_.push_back(std::move(current_));
    current_ = {};
    sizes_.push_back(produced_);
    open_ = false;
}

void FrameWriter::finish(std::vector<std::vector<uint8_t>> &frames, std::vector<uint32_t> &sizes) {
    if (open_) closeFrame();
    frames = std::move(frames_);
    sizes = std::move(sizes_);
}

} // namespace lzxenc
