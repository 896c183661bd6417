/*
 * Converts text between UTF-8, UTF-16, UTF-32LE and narrow code pages, and folds case for matching
 * names. The UTF-8/UTF-16 pair is hand-written and turns each malformed unit into U+FFFD, and the
 * two validity checks are built on a round trip through that pair. Code-page work all goes through
 * one iconv helper, convert. It picks GBK or CP1252 by language, or a CP name by number, and
 * writes a placeholder for each unit iconv rejects. Narrow results reach the caller's string only
 * when iconv had a converter.
 */
#include "text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace vorn::platform {

namespace {

// Put in place of each malformed byte and each unpaired surrogate.
constexpr char16_t kReplacement = 0xFFFD;

// Callers pass only values up to U+10FFFF that are not surrogates. Example: U+1F600 minus 0x10000
// is 0xF600; its top ten bits 0x3D give D83D and its low ten bits 0x200 give DE00.
void appendUtf16(std::u16string &out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// The byte count follows the range. Example: U+4E2D is below 0x10000, so it becomes E4, then
// 0x80|((0x4E2D>>6)&0x3F) = B8, then 0x80|0x2D = AD.
void appendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Runs one iconv conversion over the whole input. Input the converter cannot
// take is skipped one unit at a time and stands as `invalid` in the output.
std::string convert(const char *to, const char *from, std::string_view input, std::size_t unit,
                    std::string_view invalid, bool *ok) {
    iconv_t cd = iconv_open(to, from);
    // An unknown encoding pair gives (iconv_t)-1; ok becomes false and nothing is converted.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (ok) *ok = false;
        return {};
    }
    std::string out;
    // Output is gathered through a fixed 4096-byte buffer that each iconv call fills as far as it
    // can.
    std::string buffer(4096, '\0');
    char *in = const_cast<char *>(input.data());
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
        char *dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        std::size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        // What was converted before an error or a full buffer is appended before errno is read, so
        // it is never lost.
        out.append(buffer.data(), buffer.size() - dstLeft);
        if (r != static_cast<std::size_t>(-1)) continue;
        // E2BIG only means the buffer filled; the next pass starts with an empty buffer and
        // resumes where iconv stopped.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a cut sequence at the end): skip one unit.
        std::size_t skip = std::min(unit, inLeft);
        in += skip;
        inLeft -= skip;
        // One placeholder for each skipped unit. With unit 4 over UTF-32LE a rejected character
        // yields a single '?', and with unit 1 each bad byte yields one U+FFFD.
        out.append(invalid);
    }
    char *dst = buffer.data();
    std::size_t dstLeft = buffer.size();
    // Null input flushes any pending shift state; this runs once, after all input is consumed.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer.data(), buffer.size() - dstLeft);
    iconv_close(cd);
    // ok is true even when units were replaced; only a missing converter makes it false.
    if (ok) *ok = true;
    return out;
}

// The iconv names for ansiCodePage's numbers: GBK for 936, CP1252 for 1252.
const char *codePageName(Language language) {
    return language == Language::Chinese ? "GBK" : "CP1252";
}

} // namespace

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // Counts continuation bytes from the lead byte; a stray continuation byte (0x80 to 0xBF)
        // gives -1.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        // Leads above 0xF4 would pass U+10FFFF. Only the lead byte is replaced and skipped, so the
        // bytes after it are read again as leads: "\xE4\xB8" at the end gives two U+FFFD.
        if (extra < 0 || c > 0xF4 || i + extra >= s.size()) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two-, three- or
        // four-byte forms.
        char32_t cp = c & (0x3F >> extra);
        bool good = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) {
                good = false;
                break;
            }
            cp = (cp << 6) | (t & 0x3F);
        }
        // The smallest value each length may carry; anything below it is overlong. C0 AF decodes
        // to 0x2F, which is below 0x80, so it is refused.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!good || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        appendUtf16(out, cp);
        // Lead and continuation bytes are consumed together only after the whole sequence passed
        // every check.
        i += extra + 1;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    // Malformed input comes back as U+FFFD, so only well-formed text
    // survives the round trip unchanged.
    return utf16ToUtf8(utf8ToUtf16(bytes)) == bytes;
}

// An unpaired surrogate comes back as U+FFFD, so it makes the round trip differ from the input.
bool isValidUtf16(std::u16string_view text) {
    return utf8ToUtf16(utf16ToUtf8(text)) == text;
}

int ansiCodePage(Language language) {
    return language == Language::Chinese ? 936 : 1252;
}

bool toAnsiCodePage(std::u16string_view text, Language language, std::string &out) {
    // Through UTF-32, one four-byte unit per character, so that a character
    // the code page lacks is skipped whole and stands as one '?'.
    std::string utf32;
    // Four bytes per UTF-16 unit is always enough, since a surrogate pair yields only one
    // four-byte character.
    utf32.reserve(text.size() * 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = kReplacement;
        // Least significant byte first, matching the UTF-32LE name given to iconv.
        for (int k = 0; k < 4; ++k)
            utf32.push_back(static_cast<char>((c >> (8 * k)) & 0xFF));
    }
    bool ok = false;
    std::string result = convert(codePageName(language), "UTF-32LE", utf32, 4, "?", &ok);
    // On failure out keeps what it held before.
    if (ok) out = std::move(result);
    return ok;
}

std::string toAnsiCodePage(std::u16string_view text, Language language) {
    std::string out;
    // The status is dropped; with no converter the result is an empty string.
    toAnsiCodePage(text, language, out);
    return out;
}

std::u16string fromAnsiCodePage(std::string_view bytes, Language language) {
    // With no converter, convert returns empty text and so does this function.
    std::string utf8 = convert("UTF-8", codePageName(language), bytes, 1, "\xEF\xBF\xBD", nullptr);
    return utf8ToUtf16(utf8);
}

bool codePageToUtf8(std::string_view bytes, int codePage, std::string &out) {
    constexpr int kUtf8CodePage = 65001;
    // Any number other than 65001 becomes "CP" plus its digits, so 437 gives "CP437"; iconv
    // decides whether that name exists.
    const std::string name = codePage == kUtf8CodePage ? "UTF-8" : "CP" + std::to_string(codePage);
    bool ok = false;
    std::string result = convert("UTF-8", name.c_str(), bytes, 1, "\xEF\xBF\xBD", &ok);
    if (ok) out = std::move(result);
    return ok;
}

std::u16string foldCase(std::u16string_view text) {
    // Each UTF-16 unit is mapped on its own and the length never changes; surrogates and
    // characters outside the listed ranges pass through unchanged.
    std::u16string out(text);
    for (char16_t &c : out) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c + 32);
        } else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) { // Latin-1 capitals
            c = static_cast<char16_t>(c + 32);
        } else if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) { // Greek capitals
            c = static_cast<char16_t>(c + 32);
        } else if (c >= 0x410 && c <= 0x42F) { // Cyrillic capitals
            c = static_cast<char16_t>(c + 32);
        } else if (c >= 0xFF21 && c <= 0xFF3A) { // full-width Latin capitals
            c = static_cast<char16_t>(c + 32);
        }
    }
    return out;
}

bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    // foldCase keeps the length, so texts of unequal size can never match and are not folded at
    // all.
    return a.size() == b.size() && foldCase(a) == foldCase(b);
}

} // namespace vorn::platform
