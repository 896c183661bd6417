// The PATTERNs of `fendra extract`: shell wildcards matched against entry
// names (decoded to UTF-8) with '/' between folders, the stored '\' counting
// as '/', and case ignored. '*' matches any run of characters and '?' any one
// character within a folder or file name, never a '/'; "[abc]", "[a-z]" and
// "[!abc]" (or "[^abc]") match one character of (or not of) a set; a
// backslash makes the next character stand for itself.
#pragma once

#include <string>
#include <vector>

class NamePatterns {
public:
    explicit NamePatterns(const std::vector<std::string> &patterns);

    // Every name matches when there are no patterns.
    bool empty() const { return patterns_.empty(); }
    // Whether the name matches one of the patterns; marks those it matches.
    bool matches(const std::string &name);
    // The patterns that have matched no name so far, as given.
    std::vector<std::string> unmatched() const;

private:
    struct Pattern {
        std::string text;
        std::vector<std::u32string> parts; // case-folded, split at '/'
        bool used = false;
    };
    std::vector<Pattern> patterns_;
};

// One wildcard pattern against one name part, both case-folded, neither
// holding a '/'.
bool wildcardMatch(std::u32string_view pattern, std::u32string_view name);
