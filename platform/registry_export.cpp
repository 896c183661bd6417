/*
 * Turns the contents of a RegistryStore into text: a version 5 registry script, or a readable
 * report of one key. exportKey walks a key depth-first. It writes the key's header line, one line
 * per value built by valueLine, and a blank line, then recurses into each sub-key, so children
 * always follow their parent. valueLine writes each value as a quoted text, a dword, or a hex byte
 * list wrapped by hexList. describeKey uses dataText and typeName instead, for one report line per
 * value. exportRegistryScript encodes the collected UTF-16 text as little-endian bytes behind an
 * FF FE mark.
 */
#include "registry_script.h"

#include "file_text.h"
#include "text_encoding.h"

#include <cstdio>

namespace vorn::platform {

namespace {

// Puts a backslash before each backslash and quote, the two escapes the importer's quoted()
// undoes; a"b becomes "a\"b". Every other character passes through unchanged.
std::u16string escapeText(std::u16string_view text) {
    std::u16string out = u"\"";
    for (char16_t c : text) {
        if (c == u'\\' || c == u'"') out.push_back(u'\\');
        out.push_back(c);
    }
    return out + u"\"";
}

// Writes bytes as lowercase two-digit hex separated by commas, counting the output column so long
// lists wrap. firstColumn is where the list starts on its line. After a comma, once the column
// passes 76, a backslash, CRLF and a two-space indent are written and the column restarts at 2. No
// comma or break follows the last byte, so a list never ends on a continuation. Example: starting
// at column 74, one byte reaches 76 and its comma 77, so the break comes right after that comma.
std::u16string hexList(const std::vector<std::uint8_t> &bytes, std::size_t firstColumn) {
    static const char16_t *digits = u"0123456789abcdef";
    std::u16string out;
    std::size_t column = firstColumn;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
        column += 2;
        if (i + 1 < bytes.size()) {
            out.push_back(u',');
            ++column;
            if (column > 76) {
                out += u"\\\r\n  ";
                column = 2;
            }
        }
    }
    return out;
}

std::u16string valueLine(const std::u16string &name, const RegValue &value) {
    // An empty name is the default value, written as @.
    std::u16string line = name.empty() ? u"@=" : escapeText(name) + u"=";
    std::optional<std::u16string> text = value.text();
    // The quoted form is used only when it reads back to the same bytes. kind() must be String,
    // and the data must be exactly the text plus one two-byte terminator. "ab" stored in 6 bytes
    // qualifies; 8 bytes with an extra null, or an odd size, goes to hex. A CR or LF in the text
    // would split the line on import, so such texts also go to hex.
    bool plainText = value.kind() == RegType::String && text && value.data.size() % 2 == 0 &&
                     value.data.size() == (text->size() + 1) * 2 &&
                     text->find_first_of(u"\r\n") == std::u16string::npos;
    if (plainText) return line + escapeText(*text);
    // asDword yields a number only for DWord data of exactly four bytes; any other size falls
    // through to the hex(N) form.
    if (std::optional<std::uint32_t> d = value.asDword()) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "dword:%08x", *d);
        return line + utf8ToUtf16(buffer);
    }
    // Only Binary uses plain hex:. Every other type writes its raw type number in lowercase hex
    // inside hex(...), which parseData reads back as the type.
    if (value.kind() == RegType::Binary)
        line += u"hex:";
    else
        line += utf8ToUtf16("hex(" + [&] {
            char b[16];
            std::snprintf(b, sizeof b, "%x", value.type);
            return std::string(b);
        }() + "):");
    // line.size() is the column where the byte list starts, so hexList's wrapping counts the name
    // and type prefix.
    return line + hexList(value.data, line.size());
}

void exportKey(const RegistryStore &store, Hive hive, const std::u16string &path,
               std::u16string &out) {
    // A root key is written as the hive name alone, with no trailing backslash.
    out += u"[" + hiveName(hive) + (path.empty() ? u"" : u"\\" + path) + u"]\r\n";
    for (const auto &[name, value] : store.values(hive, path))
        out += valueLine(name, value) + u"\r\n";
    // The blank line closes the key's block before any sub-key header.
    out += u"\r\n";
    // Each child path is built from the parent's path, so recursion depth equals key depth.
    for (const std::u16string &child : store.subKeys(hive, path))
        exportKey(store, hive, path.empty() ? child : path + u"\\" + child, out);
}

// The data of a value as one line of text.
std::string dataText(const RegValue &value) {
    // Text types come first. MultiString texts are joined with a literal backslash-zero pair. A
    // DWord shows hex then decimal, e.g. 255 gives 0xff (255), and a QWord shows hex only.
    // Anything else becomes uppercase hex of all bytes with no separators, which is empty for
    // empty data.
    if (std::optional<std::u16string> text = value.text()) return utf16ToUtf8(*text);
    if (std::optional<std::vector<std::u16string>> texts = value.texts()) {
        std::string out;
        for (std::size_t i = 0; i < texts->size(); ++i)
            out += (i ? "\\0" : "") + utf16ToUtf8((*texts)[i]);
        return out;
    }
    char buffer[32];
    if (std::optional<std::uint32_t> d = value.asDword()) {
        std::snprintf(buffer, sizeof buffer, "0x%x (%u)", *d, *d);
        return buffer;
    }
    if (std::optional<std::uint64_t> q = value.asQword()) {
        std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(*q));
        return buffer;
    }
    std::string out;
    for (std::uint8_t b : value.data) {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        out += buffer;
    }
    return out;
}

} // namespace

// A type not among the seven listed falls out of the switch and is shown as REG_0x followed by its
// number in lowercase hex.
std::string typeName(std::uint32_t type) {
    switch (static_cast<RegType>(type)) {
    case RegType::None:
        return "REG_NONE";
    case RegType::String:
        return "REG_SZ";
    case RegType::ExpandString:
        return "REG_EXPAND_SZ";
    case RegType::Binary:
        return "REG_BINARY";
    case RegType::DWord:
        return "REG_DWORD";
    case RegType::MultiString:
        return "REG_MULTI_SZ";
    case RegType::QWord:
        return "REG_QWORD";
    }
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "REG_0x%x", type);
    return buffer;
}

bool describeKey(const RegistryStore &store, const std::u16string &fullKeyName,
                 const std::optional<std::u16string> &valueName, std::string &report) {
    // Blanks around the name are trimmed before the root key is matched.
    auto key = parseKeyName(trimBlanks(fullKeyName));
    if (!key) {
        report = "unknown root key in " + utf16ToUtf8(fullKeyName);
        return false;
    }
    // The path returned by storedPath is used both for the title and for every later lookup.
    std::u16string path = store.storedPath(key->first, key->second);
    std::string title = utf16ToUtf8(hiveName(key->first) + (path.empty() ? u"" : u"\\" + path));
    if (!store.keyExists(key->first, path)) {
        report = "no key " + title;
        return false;
    }
    // Columns are separated by four spaces, and the empty name shows as (Default).
    auto line = [](const std::u16string &name, const RegValue &value) {
        return "    " + (name.empty() ? std::string("(Default)") : utf16ToUtf8(name)) + "    " +
               typeName(value.type) + "    " + dataText(value) + "\n";
    };
    report = title + "\n";
    // With a value name, only that value is reported and sub-keys are skipped. A missing value
    // replaces the whole report with the error text.
    if (valueName) {
        RegValue value;
        if (store.queryValue(key->first, path, *valueName, value) != RegStatus::Ok) {
            report = "no value " +
                     (valueName->empty() ? std::string("(Default)") : utf16ToUtf8(*valueName)) +
                     " in " + title;
            return false;
        }
        report += line(*valueName, value);
        return true;
    }
    for (const auto &[name, value] : store.values(key->first, path, true))
        report += line(name, value);
    // Sub-keys follow the values, each on its own line under its full name.
    for (const std::u16string &child : store.subKeys(key->first, path))
        report += title + "\\" + utf16ToUtf8(child) + "\n";
    return true;
}

bool exportRegistryScript(const RegistryStore &store, const std::u16string &fullKeyName,
                          std::string &fileBytes) {
    // The header is followed by one blank line, as in the format.
    std::u16string text = std::u16string(kRegistryHeader5) + u"\r\n\r\n";
    // A blank key name exports LocalMachine, then CurrentUser; ClassesRoot is not part of this
    // export.
    if (trimBlanks(fullKeyName).empty()) {
        exportKey(store, Hive::LocalMachine, u"", text);
        exportKey(store, Hive::CurrentUser, u"", text);
    } else {
        auto key = parseKeyName(trimBlanks(fullKeyName));
        // An unknown root or a missing key returns false before fileBytes is touched.
        if (!key) return false;
        std::u16string path = store.storedPath(key->first, key->second);
        if (!store.keyExists(key->first, path)) return false;
        exportKey(store, key->first, path, text);
    }
    // The file starts with the FF FE mark, then each UTF-16 unit is written low byte first.
    fileBytes = "\xFF\xFE";
    for (char16_t c : text) {
        fileBytes.push_back(static_cast<char>(c & 0xFF));
        fileBytes.push_back(static_cast<char>(c >> 8));
    }
    return true;
}

} // namespace vorn::platform
