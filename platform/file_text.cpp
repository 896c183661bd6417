/*
 * Turns raw file bytes into UTF-16 text and then splits and trims it. decodeTextFile picks the
 * encoding from a byte-order mark; without one it tries UTF-8 and falls back to the language's
 * ANSI code page. splitLines and trimBlanks serve the line-based parsers.
 */
#include "file_text.h"

#include "text_encoding.h"

namespace vorn::platform {

namespace {

std::u16string decodeUtf16(const std::string &bytes, std::size_t start, bool bigEndian) {
    std::u16string out;
    // Callers pass start 2 only after checking that the size is at least 2, so the subtraction
    // cannot wrap.
    out.reserve((bytes.size() - start) / 2);
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
        auto lo = static_cast<unsigned char>(bytes[i + (bigEndian ? 1 : 0)]);
        auto hi = static_cast<unsigned char>(bytes[i + (bigEndian ? 0 : 1)]);
        out.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    // With an odd byte count the last byte is left unread and becomes U+FFFD, so FF FE 41 00 42
    // gives "A" followed by a replacement character.
    if ((bytes.size() - start) % 2 != 0) out.push_back(0xFFFD); // a cut last unit
    return out;
}

} // namespace

std::u16string decodeTextFile(const std::string &bytes, Language narrowLanguage) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) return decodeUtf16(bytes, 2, false);
    if (bytes.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) return decodeUtf16(bytes, 2, true);
    if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF)
        return utf8ToUtf16(std::string_view(bytes).substr(3));
    std::u16string text = utf8ToUtf16(bytes);
    // Valid UTF-8 comes back unchanged from the round trip; anything else
    // had bytes replaced.
    if (utf16ToUtf8(text) != bytes) return fromAnsiCodePage(bytes, narrowLanguage);
    return text;
}

std::vector<std::u16string> splitLines(const std::u16string &text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        lines.push_back(text.substr(start, i - start));
        // CR LF counts as one line end, so "a\r\nb" gives two lines, while "a\r\rb" gives three
        // with an empty middle one.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::u16string_view trimBlanks(std::u16string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace vorn::platform
