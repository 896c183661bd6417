/*
 * Encodes and decodes the byte data of registry values and maps root key names to Hive values. The
 * factory functions use a fixed layout: texts as UTF-16LE ending in two zero bytes, multi-texts as
 * a run of those closed by two more zero bytes, and numbers as little-endian integers. The
 * accessors read the data back only when kind() matches, and for numbers only when the size is
 * exact. parseKeyName and hiveName convert between root-key spellings and Hive values.
 */
#include "registry.h"

#include "text_encoding.h"

namespace vorn::platform {

namespace {

// "ab" becomes 61 00 62 00 00 00: two bytes per unit, low byte first, then the terminator.
void putUtf16(std::vector<std::uint8_t> &out, std::u16string_view text) {
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

std::u16string getUtf16(const std::vector<std::uint8_t> &data) {
    std::u16string out;
    // An odd trailing byte is ignored.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        out.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return out;
}

template <typename T> std::optional<T> littleEndian(const std::vector<std::uint8_t> &data) {
    // The size must equal sizeof(T) exactly, so 01 02 00 00 gives 513 as a uint32 but nullopt as a
    // uint64.
    if (data.size() != sizeof(T)) return std::nullopt;
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(data[i]) << (8 * i);
    return value;
}

template <typename T> std::vector<std::uint8_t> toLittleEndian(T value) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back((value >> (8 * i)) & 0xFF);
    return out;
}

} // namespace

RegValue RegValue::string(std::u16string_view text, RegType type) {
    RegValue v;
    v.type = static_cast<std::uint32_t>(type);
    putUtf16(v.data, text);
    return v;
}

RegValue RegValue::multiString(const std::vector<std::u16string> &texts) {
    RegValue v;
    v.type = static_cast<std::uint32_t>(RegType::MultiString);
    for (const auto &t : texts)
        putUtf16(v.data, t);
    // The extra terminator closes the list. An empty list is just 00 00, and ["a","b"] gives 61 00
    // 00 00 62 00 00 00 00 00.
    v.data.push_back(0);
    v.data.push_back(0);
    return v;
}

RegValue RegValue::dword(std::uint32_t value) {
    return RegValue{static_cast<std::uint32_t>(RegType::DWord), toLittleEndian(value)};
}

RegValue RegValue::qword(std::uint64_t value) {
    return RegValue{static_cast<std::uint32_t>(RegType::QWord), toLittleEndian(value)};
}

RegValue RegValue::binary(std::vector<std::uint8_t> bytes, std::uint32_t type) {
    return RegValue{type, std::move(bytes)};
}

std::optional<std::u16string> RegValue::text() const {
    if (kind() != RegType::String && kind() != RegType::ExpandString) return std::nullopt;
    std::u16string all = getUtf16(data);
    // The text stops at the first null unit, so the terminator and anything after it are dropped;
    // ExpandString values are read the same way.
    return all.substr(0, all.find(u'\0'));
}

std::optional<std::vector<std::u16string>> RegValue::texts() const {
    if (kind() != RegType::MultiString) return std::nullopt;
    std::vector<std::u16string> out;
    std::u16string all = getUtf16(data);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find(u'\0', start);
        if (end == std::u16string::npos) end = all.size();
        // The first empty text ends the list, so an empty string inside a list hides everything
        // after it. A last text without a terminator is still taken.
        if (end == start) break; // the closing empty text
        out.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::optional<std::uint32_t> RegValue::asDword() const {
    if (kind() != RegType::DWord) return std::nullopt;
    return littleEndian<std::uint32_t>(data);
}

std::optional<std::uint64_t> RegValue::asQword() const {
    if (kind() != RegType::QWord) return std::nullopt;
    return littleEndian<std::uint64_t>(data);
}

std::optional<std::pair<Hive, std::u16string>> parseKeyName(std::u16string_view fullName) {
    // Leading backslashes are skipped.
    while (!fullName.empty() && fullName.front() == u'\\')
        fullName.remove_prefix(1);
    std::size_t slash = fullName.find(u'\\');
    std::u16string root(fullName.substr(0, slash));
    // The rest is everything after the first backslash, untrimmed: "HKCU\Software" gives
    // CurrentUser and "Software", and "HKLM" alone gives LocalMachine and an empty path.
    std::u16string rest(slash == std::u16string_view::npos ? u"" : fullName.substr(slash + 1));
    // Root names match without regard to case, in long or short form; any other root gives
    // nullopt.
    if (equalsIgnoreCase(root, u"HKEY_LOCAL_MACHINE") || equalsIgnoreCase(root, u"HKLM"))
        return std::pair{Hive::LocalMachine, rest};
    if (equalsIgnoreCase(root, u"HKEY_CURRENT_USER") || equalsIgnoreCase(root, u"HKCU"))
        return std::pair{Hive::CurrentUser, rest};
    if (equalsIgnoreCase(root, u"HKEY_CLASSES_ROOT") || equalsIgnoreCase(root, u"HKCR"))
        return std::pair{Hive::ClassesRoot, rest};
    return std::nullopt;
}

std::u16string hiveName(Hive hive) {
    switch (hive) {
    case Hive::LocalMachine:
        return u"HKEY_LOCAL_MACHINE";
    case Hive::CurrentUser:
        return u"HKEY_CURRENT_USER";
    case Hive::ClassesRoot:
        return u"HKEY_CLASSES_ROOT";
    }
    // A Hive outside the three cases gives an empty name.
    return {};
}

} // namespace vorn::platform
