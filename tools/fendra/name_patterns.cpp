#include "name_patterns.h"

#include "platform/text_encoding.h"

namespace {

// Case-folded code points of UTF-8 text (broken bytes become U+FFFD).
std::u32string foldedCodePoints(const std::string &utf8) {
    const std::u16string folded = vorn::platform::foldCase(vorn::platform::utf8ToUtf16(utf8));
    std::u32string out;
    out.reserve(folded.size());
    for (size_t i = 0; i < folded.size(); ++i) {
        char32_t c = folded[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < folded.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (folded[++i] - 0xDC00);
        out.push_back(c);
    }
    return out;
}

std::vector<std::u32string> splitParts(const std::u32string &text) {
    std::vector<std::u32string> parts(1);
    for (char32_t c : text) {
        if (c == U'/' || c == U'\\')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

// A pattern's parts: split at '/' only, since a backslash there escapes the
// next character.
std::vector<std::u32string> patternParts(const std::u32string &text) {
    std::vector<std::u32string> parts(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'/') {
            parts.emplace_back();
            continue;
        }
        parts.back().push_back(text[i]);
        if (text[i] == U'\\' && i + 1 < text.size() && text[i + 1] != U'/')
            parts.back().push_back(text[++i]);
    }
    return parts;
}

// Matches one character against the bracket expression starting at
// pattern[at] == '['; *end is the position after its ']'. An unclosed '['
// is an ordinary character.
bool bracketMatch(std::u32string_view pattern, size_t at, char32_t c, size_t *end) {
    size_t i = at + 1;
    const bool negated = i < pattern.size() && (pattern[i] == U'!' || pattern[i] == U'^');
    if (negated) ++i;
    bool found = false;
    for (bool first = true; i < pattern.size() && (first || pattern[i] != U']'); first = false) {
        char32_t low = pattern[i];
        if (low == U'\\' && i + 1 < pattern.size()) low = pattern[++i];
        char32_t high = low;
        if (i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']') {
            high = pattern[i + 2];
            i += 2;
            if (high == U'\\' && i + 1 < pattern.size()) high = pattern[++i];
        }
        if (low <= c && c <= high) found = true;
        ++i;
    }
    if (i >= pattern.size()) {
        *end = at + 1;
        return c == U'[';
    }
    *end = i + 1;
    return found != negated;
}

// Whether pattern[at] (one character, '?', an escape or a bracket
// expression) matches c; *next is the pattern position after it.
bool matchOne(std::u32string_view pattern, size_t at, char32_t c, size_t *next) {
    const char32_t p = pattern[at];
    if (p == U'?') {
        *next = at + 1;
        return true;
    }
    if (p == U'[') return bracketMatch(pattern, at, c, next);
    if (p == U'\\' && at + 1 < pattern.size()) {
        *next = at + 2;
        return pattern[at + 1] == c;
    }
    *next = at + 1;
    return p == c;
}

} // namespace

bool wildcardMatch(std::u32string_view pattern, std::u32string_view name) {
    // Greedy matching that backtracks to the last '*' only: a later '*' can
    // take over whatever an earlier one would have had to.
    size_t p = 0, n = 0;
    size_t starP = std::u32string_view::npos, starN = 0;
    while (n < name.size()) {
        size_t next = 0;
        if (p < pattern.size() && pattern[p] == U'*') {
            starP = ++p;
            starN = n;
        } else if (p < pattern.size() && matchOne(pattern, p, name[n], &next)) {
            p = next;
            ++n;
        } else if (starP != std::u32string_view::npos) {
            p = starP;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

NamePatterns::NamePatterns(const std::vector<std::string> &patterns) {
    for (const std::string &text : patterns)
        patterns_.push_back({text, patternParts(foldedCodePoints(text))});
}

bool NamePatterns::matches(const std::string &name) {
    if (patterns_.empty()) return true;
    const std::vector<std::u32string> parts = splitParts(foldedCodePoints(name));
    bool any = false;
    for (Pattern &pattern : patterns_) {
        if (pattern.parts.size() != parts.size()) continue;
        bool all = true;
        for (size_t i = 0; all && i < parts.size(); ++i)
            all = wildcardMatch(pattern.parts[i], parts[i]);
        if (all) pattern.used = any = true;
    }
    return any;
}

std::vector<std::string> NamePatterns::unmatched() const {
    std::vector<std::string> left;
    for (const Pattern &pattern : patterns_)
        if (!pattern.used) left.push_back(pattern.text);
    return left;
}
