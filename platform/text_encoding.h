// Conversions between the text forms the system meets: UTF-16 (the
// installer's texts), UTF-8 (file paths and the Linux file system) and the
// narrow "ANSI code page" texts of the settings file and the extractor call.
#pragma once

#include "system_folders.h"

#include <string>
#include <string_view>

namespace vorn::platform {

// Malformed input (a broken UTF-8 sequence, an unpaired surrogate) becomes
// U+FFFD; nothing is dropped silently.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
// Whether the bytes are well-formed UTF-8 (no broken sequences, overlong
// forms, surrogates or values above U+10FFFF).
bool isValidUtf8(std::string_view bytes);
// Whether the text is well-formed UTF-16 (every surrogate in a pair).
bool isValidUtf16(std::u16string_view text);

// The ANSI code page of a language: 936 (GBK) for Chinese, 1252 for English.
int ansiCodePage(Language language);

// UTF-16 → bytes of the language's code page; a character the code page
// lacks becomes '?'. Fails (returns false) only when iconv has no converter.
bool toAnsiCodePage(std::u16string_view text, Language language, std::string &out);
std::string toAnsiCodePage(std::u16string_view text, Language language);

// Bytes of the language's code page → UTF-16; undecodable bytes become U+FFFD.
std::u16string fromAnsiCodePage(std::string_view bytes, Language language);

// Bytes of a Windows code page given by number (936, 1252, 437, 65001...) →
// UTF-8; undecodable bytes become U+FFFD. Fails (returns false) when iconv
// has no converter for the code page.
bool codePageToUtf8(std::string_view bytes, int codePage, std::string &out);

// Case folding used wherever names are matched without regard to case
// (profile sections and keys, registry keys and value names).
std::u16string foldCase(std::u16string_view text);
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);

} // namespace vorn::platform
