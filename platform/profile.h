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
#include <unordered_map>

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

    // Stored names that lookups compared with a wanted one so far: the tests that hold
    // a lookup to constant work read it. Not synchronised; a profile is read by one
    // thread at a time.
    std::size_t probes() const { return probes_; }

private:
    // Both levels are hashed by the case-folded name, so that a lookup costs the same
    // in a section of 60,000 keys as in one of ten: the installer asks for numbered
    // keys one by one, and a scan per key made a large setup.ini take minutes. Only
    // the first of a repeated section or key is stored, the one that counts.
    using Keys = std::unordered_map<std::u16string, std::u16string>; // folded key, value
    using Sections = std::unordered_map<std::u16string, Keys>;       // folded name, keys
    template <typename Map>
    const typename Map::mapped_type *find(const Map &map, const std::u16string &name) const;

    Sections sections_;
    mutable std::size_t probes_ = 0;
};

// One-shot reads, the file read afresh each time (as the Windows calls do).
std::u16string getPrivateProfileString(const std::u16string &section, const std::u16string &key,
                                       const std::u16string &defaultValue, std::size_t maxLength,
                                       const std::u16string &path);
std::uint32_t getPrivateProfileInt(const std::u16string &section, const std::u16string &key,
                                   std::uint32_t defaultValue, const std::u16string &path);

} // namespace vorn::platform
