// Reader for "private profile" files such as setup.ini, with the semantics of
// the Windows profile calls the installer was written against.
//
// Texts: UTF-16 (std::u16string) for sections, keys, values and the path.
//
// File forms accepted: UTF-16LE with the FF FE mark (the installer's own
// form), UTF-16BE with FE FF, UTF-8 with or without its mark. Lines end in
// CR LF, LF or CR. A section starts at a line "[name]" (text after ']' is
// ignored); a key line is "key=value"; names are trimmed of blanks and tabs
// and matched without regard to case; values are trimmed, and one pair of
// matching quotes around the whole value is removed. Lines starting with ';'
// and lines without '=' are not keys. A file without a mark that is not
// valid UTF-8 is read in the ANSI code page of the language in force. When a section or key appears
// twice, the first one counts. A missing file or section gives the default.
#pragma once

#include "system_folders.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::platform {

// A parsed profile file; parse once and ask many times.
class ProfileFile {
public:
    // Missing or unreadable file: an empty profile.
    static ProfileFile load(const std::u16string &path);
    // A file without a byte-order mark that is not valid UTF-8 is read in the
    // ANSI code page of narrowLanguage.
    static ProfileFile parse(const std::string &fileBytes,
                             Language narrowLanguage = languageInForce());

    std::optional<std::u16string> value(const std::u16string &section,
                                        const std::u16string &key) const;
    bool hasSection(const std::u16string &section) const;

    // The value cut to maxLength characters, or defaultValue (also cut)
    // when the section or key is missing.
    std::u16string getString(const std::u16string &section, const std::u16string &key,
                             const std::u16string &defaultValue, std::size_t maxLength) const;

    // The value's leading decimal number (after an optional '+'); the default
    // when the key is missing, empty or does not start with a digit; 0 when
    // the number is negative; 0xFFFFFFFF when it is larger than that.
    std::uint32_t getInt(const std::u16string &section, const std::u16string &key,
                         std::uint32_t defaultValue) const;

private:
    struct Section {
        std::u16string name;
        std::vector<std::pair<std::u16string, std::u16string>> entries; // key, value
    };
    const Section *findSection(const std::u16string &section) const;
    std::vector<Section> sections_;
};

// One-shot reads, the file read afresh each time (as the Windows calls do).
std::u16string getPrivateProfileString(const std::u16string &section, const std::u16string &key,
                                       const std::u16string &defaultValue, std::size_t maxLength,
                                       const std::u16string &path);
std::uint32_t getPrivateProfileInt(const std::u16string &section, const std::u16string &key,
                                   std::uint32_t defaultValue, const std::u16string &path);

} // namespace vorn::platform
