// Decoding of whole text files whose form is told by a byte-order mark:
// UTF-16LE (FF FE), UTF-16BE (FE FF), UTF-8 with or without its mark. A file
// without a mark that is not valid UTF-8 is read in the ANSI code page of
// the given language, as Windows reads such files.
// Internal to the platform layer.
#pragma once

#include "system_folders.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorn::platform {

std::u16string decodeTextFile(const std::string &bytes, Language narrowLanguage);

// Blanks and tabs, the white space around names and values.
inline bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}
std::u16string_view trimBlanks(std::u16string_view text);

// Splits at CR LF, LF or CR; a final line without an end is kept.
std::vector<std::u16string> splitLines(const std::u16string &text);

} // namespace vorn::platform
