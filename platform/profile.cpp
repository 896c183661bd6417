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
    Section *current = nullptr;
    for (const std::u16string &raw : splitLines(decodeTextFile(fileBytes, narrowLanguage))) {
        std::u16string line = trim(raw);
        if (line.empty() || line.front() == u';') continue;
        if (line.front() == u'[') {
            std::size_t close = line.find(u']');
            std::u16string name = trim(
                line.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
            profile.sections_.push_back(Section{name, {}});
            current = &profile.sections_.back();
            continue;
        }
        std::size_t eq = line.find(u'=');
        if (!current || eq == std::u16string::npos) continue;
        current->entries.emplace_back(trim(line.substr(0, eq)), unquote(trim(line.substr(eq + 1))));
    }
    return profile;
}

const ProfileFile::Section *ProfileFile::findSection(const std::u16string &section) const {
    std::u16string wanted = trim(section);
    for (const Section &s : sections_)
        if (equalsIgnoreCase(s.name, wanted)) return &s;
    return nullptr;
}

bool ProfileFile::hasSection(const std::u16string &section) const {
    return findSection(section) != nullptr;
}

std::optional<std::u16string> ProfileFile::value(const std::u16string &section,
                                                 const std::u16string &key) const {
    const Section *s = findSection(section);
    if (!s) return std::nullopt;
    std::u16string wanted = trim(key);
    for (const auto &[k, v] : s->entries)
        if (equalsIgnoreCase(k, wanted)) return v;
    return std::nullopt;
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
    if (i < v->size() && ((*v)[i] == u'+' || (*v)[i] == u'-')) negative = (*v)[i++] == u'-';
    if (i >= v->size() || (*v)[i] < u'0' || (*v)[i] > u'9') return defaultValue;
    std::uint64_t n = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    for (; i < v->size() && (*v)[i] >= u'0' && (*v)[i] <= u'9'; ++i)
        n = std::min<std::uint64_t>(n * 10 + ((*v)[i] - u'0'), kMax);
    if (negative) return 0;
    return static_cast<std::uint32_t>(n);
}

std::u16string getPrivateProfileString(const std::u16string &section, const std::u16string &key,
                                       const std::u16string &defaultValue, std::size_t maxLength,
                                       const std::u16string &path) {
    return ProfileFile::load(path).getString(section, key, defaultValue, maxLength);
}

std::uint32_t getPrivateProfileInt(const std::u16string &section, const std::u16string &key,
                                   std::uint32_t defaultValue, const std::u16string &path) {
    return ProfileFile::load(path).getInt(section, key, defaultValue);
}

} // namespace vorn::platform
