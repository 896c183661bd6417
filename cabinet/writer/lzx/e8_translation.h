// E8 preprocessing of the encoder: the 32-bit operand after each 0xE8 byte
// (an x86 relative call) is turned into an absolute target, so that repeated
// calls of one function compress as repeated bytes. Done frame by frame for
// the first 32768 frames, the way the stream's reader undoes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzxenc {

void applyE8Translation(std::vector<uint8_t> &data, uint32_t frameSize, uint32_t fileSize);

// Whether translation pays: x86 code has a call (0xE8 followed by a small
// signed displacement) every few dozen bytes; text, even UTF-8 text full of
// 0xE8 lead bytes, and compressed data almost never have one.
bool looksLikeX86Code(const std::vector<uint8_t> &data);

// The translation size announced for a stream of `size` bytes: calls to any
// target inside the stream become absolute.
uint32_t e8TranslationSize(size_t size);

} // namespace lzxenc
