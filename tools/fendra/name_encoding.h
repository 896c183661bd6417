// How fendra reads entry names. A name with the UTF-8 attribute (0x80) is
// UTF-8; a name without it is taken as UTF-8 when it is valid UTF-8 and
// otherwise converted from a Windows code page: by default the ANSI code
// page of the user-interface language (936 in Chinese, else 1252), or the
// one given with --encoding. The result is UTF-8 with backslashes between
// folders, as stored; the library's Fendra keeps the stored bytes instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class NameDecoder {
public:
    explicit NameDecoder(int codePage = defaultCodePage()) : codePage_(codePage) {}

    std::string decode(const std::string &stored, uint16_t attributes) const;
    int codePage() const { return codePage_; }

    // The ANSI code page of the language in force (LC_ALL, LC_MESSAGES, LANG).
    static int defaultCodePage();

private:
    int codePage_;
};

// The code page of an --encoding value: "936", "cp936", "CP1252"...; nullopt
// for other text or a code page this system cannot convert.
std::optional<int> parseCodePage(const std::string &text);
