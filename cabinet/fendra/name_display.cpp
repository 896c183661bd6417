/*
 * Escapes a name for display. Valid UTF-8 is copied as is, while control code points and bytes
 * outside a valid sequence become backslash escapes. escapeName walks the name one sequence at a
 * time with sequenceLength, and appendEscaped renders each escaped byte.
 */
#include "name_display.h"

#include <cstdint>
#include <cstdio>

namespace {

void appendEscaped(std::string &out, uint8_t byte) {
    switch (byte) {
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        char text[8];
        // Other bytes, such as ESC 0x1b, become \x1b; its four characters and the terminating zero
        // fit in text.
        std::snprintf(text, sizeof text, "\\x%02x", byte);
        out += text;
    }
}

// Length of the valid UTF-8 sequence starting at text[at] (1 to 4), or 0.
// Overlong forms, surrogates and values above U+10FFFF are not valid.
size_t sequenceLength(const std::string &text, size_t at, uint32_t *codePoint) {
    const uint8_t lead = uint8_t(text[at]);
    size_t length;
    uint32_t value, minimum;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is invalid, so only its lead byte is escaped and
    // the rest are escaped one by one after it.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const uint8_t next = uint8_t(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // For example, C0 80 decodes to 0, below the two-byte minimum of 0x80, so this overlong form
    // is refused.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return length;
}

bool isControl(uint32_t codePoint) {
    return codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0);
}

} // namespace

std::string escapeName(const std::string &name) {
    std::string out;
    out.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        uint32_t codePoint = 0;
        size_t length = sequenceLength(name, at, &codePoint);
        if (length == 0 || isControl(codePoint)) {
            // A C1 control is escaped byte by byte, as is a broken sequence.
            for (size_t i = 0; i < (length ? length : 1); ++i)
                appendEscaped(out, uint8_t(name[at + i]));
            // A broken sequence advances one byte, so a valid sequence right after a stray byte is
            // still kept.
            at += length ? length : 1;
            continue;
        }
        out.append(name, at, length);
        at += length;
    }
    return out;
}
