/*
 * Reads registry scripts into a list of operations and applies them to a RegistryStore inside one
 * transaction. The bytes are decoded and split into lines, and logicalLines joins hex value lines
 * that end in a backslash. parseScript checks the header and tracks the current key from each
 * [KEY] line. With splitValueLine and parseData, it turns each value line into a SetValue or
 * DeleteValue for that key. The whole script is parsed before anything is applied, so a syntax
 * error anywhere leaves the store unchanged. importRegistryScript stops at the first refused step
 * and reports its line; registryScriptChanges lists the same steps without applying them.
 */
#include "registry_script.h"

#include "file_text.h"
#include "text_encoding.h"

#include <cstdio>
#include <variant>

namespace vorn::platform {

namespace {

// ---- parsed operations -------------------------------------------------------

struct CreateKey {
    Hive hive;
    std::u16string path;
};
struct DeleteKey {
    Hive hive;
    std::u16string path;
};
struct SetValue {
    Hive hive;
    std::u16string path, name;
    RegValue value;
};
struct DeleteValue {
    Hive hive;
    std::u16string path, name;
};
using Operation = std::variant<CreateKey, DeleteKey, SetValue, DeleteValue>;

// An operation with the line it comes from, to name when the store refuses it.
struct Step {
    // The 1-based number of the first physical line of the logical line.
    int line;
    Operation op;
};

struct ParseError {
    // The 1-based line reported to the user, which is 1 when the file has no non-empty line at
    // all.
    int line;
    std::string what;
};

// A quoted text starting at s[pos] == '"', with \\ and \" escapes; pos is
// left after the closing quote. nullopt when the quote is not closed.
std::optional<std::u16string> quoted(std::u16string_view s, std::size_t &pos) {
    std::u16string out;
    for (++pos; pos < s.size(); ++pos) {
        char16_t c = s[pos];
        if (c == u'"') {
            ++pos;
            return out;
        }
        // A backslash before any other character is kept literally, so "C:\dir" reads as C:\dir.
        // In "a\" the backslash escapes the final quote, so the text has no closing quote and
        // nullopt is returned.
        if (c == u'\\' && pos + 1 < s.size() && (s[pos + 1] == u'\\' || s[pos + 1] == u'"'))
            c = s[++pos];
        out.push_back(c);
    }
    return std::nullopt;
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    // Callers treat -1 as an invalid character and reject the item.
    return -1;
}

// "aa,bb, cc" → bytes; each item one or two hex digits.
std::optional<std::vector<std::uint8_t>> hexBytes(std::u16string_view list) {
    std::vector<std::uint8_t> out;
    list = trimBlanks(list);
    // A blank list yields zero bytes, so hex: alone is an empty value.
    if (list.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = list.find(u',', start);
        std::u16string_view item = trimBlanks(
            list.substr(start, comma == std::u16string_view::npos ? list.npos : comma - start));
        // One trailing comma after at least one byte is accepted, so "aa," gives one byte. ","
        // alone and "aa,,bb" fail on the next check because their empty item is followed by a
        // comma.
        if (item.empty() && comma == std::u16string_view::npos && !out.empty()) break; // "aa,"
        // At most two digits per item keeps every value within 0 to 255.
        if (item.empty() || item.size() > 2) return std::nullopt;
        int value = 0;
        for (char16_t c : item) {
            int d = hexDigit(c);
            if (d < 0) return std::nullopt;
            value = value * 16 + d;
        }
        out.push_back(static_cast<std::uint8_t>(value));
        if (comma == std::u16string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

bool startsWith(std::u16string_view s, std::u16string_view prefix) {
    // The comparison ignores case, so DWORD: and HEX( are accepted too.
    return s.size() >= prefix.size() && equalsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

// Narrow texts of an old-format hex(2)/hex(7) value become UTF-16.
std::vector<std::uint8_t> widenOldText(const std::vector<std::uint8_t> &bytes) {
    // Old-format texts are single-byte code-page bytes, converted using languageInForce() and
    // stored as UTF-16LE, low byte first.
    std::u16string text =
        fromAnsiCodePage(std::string(bytes.begin(), bytes.end()), languageInForce());
    std::vector<std::uint8_t> out;
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

// The data after '=': nullopt value means a deletion ("-").
std::variant<std::monostate, RegValue, std::string> parseData(std::u16string_view data,
                                                              bool oldFormat) {
    data = trimBlanks(data);
    // A lone "-" is a deletion and becomes monostate, which parseScript turns into DeleteValue.
    if (data == u"-") return std::monostate{};
    // A quoted value always becomes a String value, and anything but blanks after the closing
    // quote is rejected.
    if (!data.empty() && data.front() == u'"') {
        std::size_t pos = 0;
        std::optional<std::u16string> text = quoted(data, pos);
        if (!text) return std::string("the text has no closing quote");
        if (!trimBlanks(data.substr(pos)).empty())
            return std::string("text after the closing quote");
        return RegValue::string(*text);
    }
    if (startsWith(data, u"dword:")) {
        // One to eight hex digits always fit 32 bits without overflow; "dword:ff" gives 255.
        std::u16string_view digits = trimBlanks(data.substr(6));
        if (digits.empty() || digits.size() > 8)
            return std::string("dword needs 1 to 8 hex digits");
        std::uint32_t value = 0;
        for (char16_t c : digits) {
            int d = hexDigit(c);
            if (d < 0) return std::string("dword needs 1 to 8 hex digits");
            value = value * 16 + static_cast<std::uint32_t>(d);
        }
        return RegValue::dword(value);
    }
    // Plain hex: means Binary. In hex(N), close - pos counts the '(' plus the digits, so the limit
    // of 9 allows one to eight digits; in hex(7), pos is 3 and close is 5. Empty parentheses are
    // rejected.
    if (startsWith(data, u"hex")) {
        std::uint32_t type = static_cast<std::uint32_t>(RegType::Binary);
        std::size_t pos = 3;
        if (pos < data.size() && data[pos] == u'(') {
            std::size_t close = data.find(u')', pos);
            if (close == std::u16string_view::npos || close == pos + 1 || close - pos > 9)
                return std::string("bad hex(N) type");
            type = 0;
            for (std::size_t i = pos + 1; i < close; ++i) {
                int d = hexDigit(data[i]);
                if (d < 0) return std::string("bad hex(N) type");
                type = type * 16 + static_cast<std::uint32_t>(d);
            }
            pos = close + 1;
        }
        if (pos >= data.size() || data[pos] != u':') return std::string("':' missing after hex");
        std::optional<std::vector<std::uint8_t>> bytes = hexBytes(data.substr(pos + 1));
        if (!bytes) return std::string("bad hex byte list");
        // Only REGEDIT4 scripts widen these two types; version 5 bytes are stored as given.
        if (oldFormat && (type == 2 || type == 7)) *bytes = widenOldText(*bytes);
        return RegValue::binary(std::move(*bytes), type);
    }
    return std::string("unknown value data");
}

// A value line split into its name and the text after '='; nullopt when the
// line is not one ('@' or a quoted name, then '=').
struct ValueLine {
    std::u16string name;
    std::u16string_view data;
};

// Callers ensure t is non-empty and starts with a quote or '@'. For '@', pos starts after it and
// the name stays empty, which is the default value. "@x=" is rejected because only blanks may come
// before '='.
std::variant<ValueLine, std::string> splitValueLine(std::u16string_view t) {
    ValueLine line;
    std::size_t pos = 1;
    if (t.front() == u'"') {
        pos = 0;
        std::optional<std::u16string> q = quoted(t, pos);
        if (!q) return std::string("the value name has no closing quote");
        line.name = *q;
    }
    while (pos < t.size() && isBlank(t[pos]))
        ++pos;
    if (pos >= t.size() || t[pos] != u'=') return std::string("'=' missing");
    // data is a view into t, so the ValueLine must not outlive the string it was split from.
    line.data = t.substr(pos + 1);
    return line;
}

// Logical lines: hex lists continue over lines that end with '\'.
struct LogicalLine {
    int number;
    std::u16string text;
};

bool continues(const std::u16string &t) {
    // Only a value line ending in a backslash whose data starts with hex continues. Comments, key
    // lines and quoted texts never join the next line. The empty check also guards
    // splitValueLine's front().
    if (t.empty() || t.back() != u'\\' || (t.front() != u'"' && t.front() != u'@')) return false;
    auto line = splitValueLine(t);
    auto *value = std::get_if<ValueLine>(&line);
    return value && startsWith(trimBlanks(value->data), u"hex");
}

std::vector<LogicalLine> logicalLines(const std::vector<std::u16string> &lines) {
    std::vector<LogicalLine> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines are numbered from 1, and each is trimmed before any joining.
        LogicalLine line{static_cast<int>(i + 1), std::u16string(trimBlanks(lines[i]))};
        // The continuation backslash is dropped and the next trimmed line appended, repeating
        // while the joined text still ends in a backslash. "\"a\"=hex:01,\" followed by "  02"
        // becomes "\"a\"=hex:01,02" under the first line's number. On the last line, the backslash
        // stays.
        while (continues(line.text) && i + 1 < lines.size()) {
            line.text.pop_back();
            line.text += trimBlanks(lines[++i]);
        }
        out.push_back(std::move(line));
    }
    return out;
}

std::variant<std::vector<Step>, ParseError> parseScript(const std::string &fileBytes) {
    std::vector<LogicalLine> lines =
        logicalLines(splitLines(decodeTextFile(fileBytes, languageInForce())));
    std::vector<Step> ops;
    std::size_t i = 0;
    // Leading empty lines are skipped. The header must then match one of the two exactly and with
    // case, after trimming.
    while (i < lines.size() && lines[i].text.empty())
        ++i;
    if (i == lines.size() ||
        (lines[i].text != kRegistryHeader4 && lines[i].text != kRegistryHeader5))
        return ParseError{i < lines.size() ? lines[i].number : 1,
                          "the script does not start with \"REGEDIT4\" or \"Windows Registry "
                          "Editor Version 5.00\""};
    const bool oldFormat = lines[i].text == kRegistryHeader4;
    // The key that value lines apply to. A deletion clears it, so values after [-KEY] are rejected
    // until the next [KEY].
    std::optional<std::pair<Hive, std::u16string>> current;
    for (++i; i < lines.size(); ++i) {
        const std::u16string &t = lines[i].text;
        const int n = lines[i].number;
        if (t.empty() || t.front() == u';') continue;
        if (t.front() == u'[') {
            if (t.back() != u']') return ParseError{n, "a key line must end with ']'"};
            // The text between the brackets. A leading '-' marks a deletion, and blanks after it
            // are trimmed before the root is matched.
            std::u16string_view name = std::u16string_view(t).substr(1, t.size() - 2);
            bool remove = !name.empty() && name.front() == u'-';
            if (remove) name.remove_prefix(1);
            auto key = parseKeyName(trimBlanks(name));
            if (!key) return ParseError{n, "unknown root key"};
            const std::string problem = keyPathProblem(key->first, key->second);
            // Any non-empty message from keyPathProblem rejects the line with that message.
            if (!problem.empty()) return ParseError{n, problem};
            if (remove) {
                // Also "[-HKEY_LOCAL_MACHINE\]": backslashes alone name no key.
                if (isHiveRoot(key->first, key->second))
                    return ParseError{n, "a root key cannot be deleted"};
                ops.push_back({n, DeleteKey{key->first, key->second}});
                current.reset();
            } else {
                // Every [KEY] line adds a CreateKey, even when the key already exists.
                ops.push_back({n, CreateKey{key->first, key->second}});
                current = key;
            }
            continue;
        }
        if (t.front() != u'"' && t.front() != u'@')
            return ParseError{n, "not a key, a value or a comment"};
        // Checked after the line-type test, so an unknown line reports that error first.
        if (!current) return ParseError{n, "a value before any key"};
        auto split = splitValueLine(t);
        if (auto *error = std::get_if<std::string>(&split)) return ParseError{n, *error};
        const ValueLine &line = std::get<ValueLine>(split);
        // An unpaired surrogate would be stored as U+FFFD: two different
        // names would become one, and the second would overwrite the first.
        if (!isValidUtf16(line.name))
            return ParseError{n, "the value name is not valid UTF-16 (an unpaired surrogate)"};
        // oldFormat decides whether hex(2) and hex(7) bytes are widened from the code page.
        auto data = parseData(line.data, oldFormat);
        if (auto *error = std::get_if<std::string>(&data)) return ParseError{n, *error};
        if (auto *value = std::get_if<RegValue>(&data))
            ops.push_back({n, SetValue{current->first, current->second, line.name, *value}});
        else
            ops.push_back({n, DeleteValue{current->first, current->second, line.name}});
    }
    return ops;
}

// A deletion of what is not there is done.
RegStatus doneIfMissing(RegStatus status) {
    // Deleting a key or value that is not there counts as success, so a script may delete things
    // that might not exist.
    return status == RegStatus::NotFound ? RegStatus::Ok : status;
}

// Ok, or why the store refused the operation.
RegStatus apply(RegistryStore &store, const Operation &op) {
    // Each operation becomes exactly one store call; only the two deletions pass through
    // doneIfMissing.
    struct Visitor {
        RegistryStore &store;
        RegStatus operator()(const CreateKey &o) { return store.createKey(o.hive, o.path); }
        RegStatus operator()(const DeleteKey &o) {
            return doneIfMissing(store.deleteKey(o.hive, o.path));
        }
        RegStatus operator()(const SetValue &o) {
            return store.setValue(o.hive, o.path, o.name, o.value);
        }
        RegStatus operator()(const DeleteValue &o) {
            return doneIfMissing(store.deleteValue(o.hive, o.path, o.name));
        }
    };
    return std::visit(Visitor{store}, op);
}

std::string refusal(RegStatus status, const RegistryStore &store) {
    // NotFound and BadName get fixed texts; any other status includes store.lastError().
    switch (status) {
    case RegStatus::NotFound:
        return "the key does not exist";
    case RegStatus::BadName:
        return "the store refuses the key or value name";
    default:
        return "the registry store failed: " + store.lastError();
    }
}

} // namespace

std::optional<std::vector<RegistryChange>> registryScriptChanges(const std::string &fileBytes) {
    auto parsed = parseScript(fileBytes);
    // A script that does not parse yields nullopt, not a partial list.
    if (std::holds_alternative<ParseError>(parsed)) return std::nullopt;
    struct Visitor {
        RegistryChange operator()(const CreateKey &o) const {
            return {RegistryChange::Kind::CreateKey, o.hive, o.path, {}};
        }
        RegistryChange operator()(const DeleteKey &o) const {
            return {RegistryChange::Kind::DeleteKey, o.hive, o.path, {}};
        }
        RegistryChange operator()(const SetValue &o) const {
            // SetValue changes carry the value name but not its data.
            return {RegistryChange::Kind::SetValue, o.hive, o.path, o.name};
        }
        RegistryChange operator()(const DeleteValue &o) const {
            return {RegistryChange::Kind::DeleteValue, o.hive, o.path, o.name};
        }
    };
    std::vector<RegistryChange> changes;
    for (const Step &step : std::get<std::vector<Step>>(parsed))
        changes.push_back(std::visit(Visitor{}, step.op));
    return changes;
}

ScriptResult importRegistryScript(RegistryStore &store, const std::string &fileBytes) {
    auto parsed = parseScript(fileBytes);
    if (auto *error = std::get_if<ParseError>(&parsed))
        return {false, error->line, "line " + std::to_string(error->line) + ": " + error->what};
    const auto &steps = std::get<std::vector<Step>>(parsed);
    const Step *refused = nullptr;
    RegStatus why = RegStatus::Ok;
    // The callback returns false at the first step that is not Ok. The comma expression records
    // that step in refused before returning false, and why keeps its status.
    RegStatus status = store.transaction([&] {
        for (const Step &step : steps) {
            why = apply(store, step.op);
            if (why != RegStatus::Ok) return refused = &step, false;
        }
        return true;
    });
    // A refused step is reported with its line before the store's own status is checked, so the
    // specific message wins over a generic failure.
    if (refused)
        return {false, refused->line,
                "line " + std::to_string(refused->line) + ": " + refusal(why, store)};
    // A store failure with no refused step has no script line, so 0 is reported.
    if (status != RegStatus::Ok)
        return {false, 0, "the registry store failed: " + store.lastError()};
    return {};
}

} // namespace vorn::platform
