/*
 * Decodes stored entry names to UTF-8: a name that already validates as UTF-8 passes unchanged,
 * and any other is converted by the platform from the decoder's code page, or as UTF-8 when the
 * attribute bit is set. parseCodePage turns an --encoding value into a code page this system can
 * convert.
 */
#include "name_encoding.h"

#include "platform/system_folders.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cctype>

namespace {
constexpr uint16_t kAttrUtf8Name = 0x80;
constexpr int kUtf8CodePage = 65001;
} // namespace

int NameDecoder::defaultCodePage() {
    return vorn::platform::ansiCodePage(vorn::platform::languageInForce());
}

std::string NameDecoder::decode(const std::string &stored, uint16_t attributes) const {
    if (vorn::platform::isValidUtf8(stored)) return stored;
    // Broken UTF-8 under the UTF-8 attribute keeps its readable part; the
    // broken bytes become U+FFFD.
    const int codePage = (attributes & kAttrUtf8Name) ? kUtf8CodePage : codePage_;
    std::string name;
    if (!vorn::platform::codePageToUtf8(stored, codePage, name)) return stored;
    return name;
}

std::optional<int> parseCodePage(const std::string &text) {
    std::string digits = text;
    if (digits.size() > 2 && (digits[0] == 'c' || digits[0] == 'C') &&
        (digits[1] == 'p' || digits[1] == 'P'))
        digits.erase(0, 2);
    // At most five digits, so stoi cannot overflow an int.
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    const int codePage = std::stoi(digits);
    std::string probe;
    // Converting empty text only tests that the platform knows this code page.
    if (!vorn::platform::codePageToUtf8("", codePage, probe)) return std::nullopt;
    return codePage;
}
