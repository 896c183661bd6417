/*
 * Reads INI-style profile files into a map of sections, each holding a map of keys, with both
 * kinds of name case-folded. load reads and decodes the whole file and hands it to parse. An
 * unreadable file acts as an empty profile, so every lookup yields its default. Each name compared
 * during a lookup is counted in probes_, which the const lookups update.
 */
#include "profile.h"

#include "file_helpers.h"
#include "file_text.h"
#include "text_encoding.h"

#include <limits>

namespace vorn::platform {

namespace {

std::u16string trim(std::u16string_view s) {
    return std::u16string(trimBlanks(s));
}

std::u16string unquote(std::u16string v) {
    // Quotes are dropped only as a matching pair of the same kind: "\"a\"" gives a, while "\"a'"
    // is kept whole.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::u16string cut(std::u16string s, std::size_t maxLength) {
    if (s.size() > maxLength) s.resize(maxLength);
    return s;
}

} // namespace

ProfileFile ProfileFile::load(const std::u16string &path) {
    std::string bytes;
    if (!readWholeFile(utf16ToUtf8(path), bytes)) return ProfileFile();
    return parse(bytes);
}

ProfileFile ProfileFile::parse(const std::string &fileBytes, Language narrowLanguage) {
    ProfileFile profile;
    // The section the key lines go to; none before the first header, and none in a
    // repeated section, whose keys are never consulted.
    Keys *current = nullptr;
    for (const std::u16string &raw : splitLines(decodeTextFile(fileBytes, narrowLanguage))) {
        std::u16string line = trim(raw);
        if (line.empty() || line.front() == u';') continue;
        if (line.front() == u'[') {
            std::size_t close = line.find(u']');
            std::u16string name = trim(
                line.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
            const auto [section, first] = profile.sections_.try_emplace(foldCase(name));
            // Only the first header with a given folded name takes keys; the lines under a later
            // header with the same name are dropped.
            current = first ? &section->second : nullptr;
            continue;
        }
        std::size_t eq = line.find(u'=');
        if (!current || eq == std::u16string::npos) continue;
        // try_emplace keeps the first value of a repeated key; the value is trimmed and then
        // unquoted, so "K = ' x '" stores " x " under k.
        current->try_emplace(foldCase(trim(line.substr(0, eq))),
                             unquote(trim(line.substr(eq + 1))));
    }
    return profile;
}

// The entry of `map` under the folded, trimmed `name`, counting the stored names of
// its hash slot that it is compared with.
template <typename Map>
const typename Map::mapped_type *ProfileFile::find(const Map &map,
                                                   const std::u16string &name) const {
    if (map.empty()) return nullptr; // it may have no slots at all
    const std::u16string wanted = foldCase(trimBlanks(name));
    // Only the bucket that the wanted name hashes to is scanned, which is why probes_ counts
    // compared names rather than all names.
    const std::size_t slot = map.bucket(wanted);
    for (auto it = map.cbegin(slot); it != map.cend(slot); ++it) {
        ++probes_;
        if (it->first == wanted) return &it->second;
    }
    return nullptr;
}

bool ProfileFile::hasSection(const std::u16string &section) const {
    return find(sections_, section) != nullptr;
}

std::optional<std::u16string> ProfileFile::value(const std::u16string &section,
                                                 const std::u16string &key) const {
    const Keys *keys = find(sections_, section);
    if (!keys) return std::nullopt;
    const std::u16string *v = find(*keys, key);
    if (!v) return std::nullopt;
    return *v;
}

std::u16string ProfileFile::getString(const std::u16string &section, const std::u16string &key,
                                      const std::u16string &defaultValue,
                                      std::size_t maxLength) const {
    return cut(value(section, key).value_or(defaultValue), maxLength);
}

std::uint32_t ProfileFile::getInt(const std::u16string &section, const std::u16string &key,
                                  std::uint32_t defaultValue) const {
    std::optional<std::u16string> v = value(section, key);
    if (!v) return defaultValue;
    std::size_t i = 0;
    bool negative = false;
    // One leading sign is taken; a second sign, or no digit after the sign, returns the default.
    if (i < v->size() && ((*v)[i] == u'+' || (*v)[i] == u'-')) negative = (*v)[i++] == u'-';
    if (i >= v->size() || (*v)[i] < u'0' || (*v)[i] > u'9') return defaultValue;
    std::uint64_t n = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    for (; i < v->size() && (*v)[i] >= u'0' && (*v)[i] <= u'9'; ++i)
        n = std::min<std::uint64_t>(n * 10 + ((*v)[i] - u'0'), kMax);
    // A valid negative number gives 0 rather than the default, so "-5" yields 0.
    if (negative) return 0;
    return static_cast<std::uint32_t>(n);
}

std::u16string getPrivateProfileString(const std::u16string &section, const std::u16string &key,
                                       const std::u16string &defaultValue, std::size_t maxLength,
                                       const std::u16string &path) {
    // Each call loads and parses the file again; nothing is cached between calls.
    return ProfileFile::load(path).getString(section, key, defaultValue, maxLength);
}

std::uint32_t getPrivateProfileInt(const std::u16string &section, const std::u16string &key,
                                   std::uint32_t defaultValue, const std::u16string &path) {
    return ProfileFile::load(path).getInt(section, key, defaultValue);
}

} // namespace vorn::platform
