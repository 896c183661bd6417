#include "e8_translation.h"

#include <algorithm>
#include <cstring>

namespace lzxenc {
namespace {

constexpr size_t kTranslatedFrames = 32768;
// A displacement this small (either way) counts as a plausible call.
constexpr int32_t kNearCall = 1 << 24;
// Translate when there is more than one plausible call per this many bytes.
constexpr size_t kBytesPerCall = 1000;
// Streams shorter than this gain too little to announce translation.
constexpr size_t kMinTranslated = 4096;

// One frame starting at stream offset `position`. An operand r at offset c
// becomes r + c when that lands in [0, F); r - F when r + c passes F but r
// does not; otherwise it stays (the reader leaves such values alone too).
void translateFrame(uint8_t *frame, size_t count, int64_t position, int64_t fileSize) {
    if (count < 6) return;
    for (size_t i = 0; i + 6 < count;) {
        if (frame[i] != 0xE8) {
            ++i;
            continue;
        }
        uint8_t *p = frame + i + 1;
        const int64_t relative = static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 |
                                                      uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
        const int64_t current = position + static_cast<int64_t>(i);
        int64_t stored = relative;
        if (relative + current >= 0 && relative + current < fileSize)
            stored = relative + current;
        else if (relative + current >= fileSize && relative < fileSize)
            stored = relative - fileSize;
        const uint32_t bits = static_cast<uint32_t>(stored);
        for (int b = 0; b < 4; ++b)
            p[b] = static_cast<uint8_t>(bits >> (8 * b));
        i += 5;
    }
}

} // namespace

bool looksLikeX86Code(const std::vector<uint8_t> &data) {
    if (data.size() < kMinTranslated) return false;
    size_t calls = 0;
    const uint8_t *p = data.data(), *end = data.data() + data.size() - 5;
    while (p < end && (p = static_cast<const uint8_t *>(std::memchr(p, 0xE8, size_t(end - p))))) {
        int32_t displacement;
        std::memcpy(&displacement, p + 1, 4);
        if (displacement > -kNearCall && displacement < kNearCall) {
            ++calls;
            p += 5;
        } else {
            ++p;
        }
    }
    return calls * kBytesPerCall > data.size();
}

uint32_t e8TranslationSize(size_t size) {
    return static_cast<uint32_t>(std::min<size_t>(size, INT32_MAX));
}

void applyE8Translation(std::vector<uint8_t> &data, uint32_t frameSize, uint32_t fileSize) {
    size_t offset = 0;
    for (size_t frame = 0; frame < kTranslatedFrames && offset < data.size(); ++frame) {
        const size_t count = std::min<size_t>(frameSize, data.size() - offset);
        translateFrame(data.data() + offset, count, static_cast<int64_t>(offset), fileSize);
        offset += count;
    }
}

} // namespace lzxenc
