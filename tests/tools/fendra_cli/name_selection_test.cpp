// Entry names as fendra reads them: wildcard patterns and the decoding of
// names with and without the UTF-8 attribute.
#include "name_encoding.h"
#include "name_patterns.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The cases show that matching works one name at a time: a '/' in the pattern matches the '\\' in
// a stored name, neither '*' nor '?' crosses that separator, case is ignored even beyond ASCII,
// '[' classes accept ranges, '!' negation and a leading ']', and a backslash escapes the next
// character.
TEST(NamePatterns, ShellWildcardsPerFolderIgnoringCase) {
    struct Case {
        const char *pattern, *name;
        bool matches;
    } cases[] = {
        {"*.txt", "readme.TXT", true},
        {"*.txt", "docs\\readme.txt", false}, // '*' stays within one name
        {"*/*.txt", "docs\\readme.txt", true},
        {"docs/*", "DOCS\\a.bin", true},
        {"docs/*", "docs\\sub\\a.bin", false},
        {"docs", "docs\\a.bin", false}, // a folder's name is not its files
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c",
         "a\xE4\xB8\xAD"
         "c",
         true}, // '?' is one character, not one byte
        {"[a-c]x", "Bx", true},
        {"[!a-c]x", "dx", true},
        {"[!a-c]x", "ax", false},
        {"[]]", "]", true},
        {"a[", "a[", true}, // an unclosed '[' is itself
        {"\\*", "*", true},
        {"\\*", "x", false},
        {"*a*b*c", "xaybzc", true},
        {"*a*b*c", "xaybzcd", false},
        {"ÉTÉ/*", "été\\x", true}, // beyond ASCII
        {"中文*", "中文名.txt", true},
        {"**", "", true},
    };
    for (const Case &c : cases) {
        // Each pattern gets a fresh NamePatterns, so what one case matched cannot change how the
        // next one is judged.
        NamePatterns patterns({c.pattern});
        EXPECT_EQ(patterns.matches(c.name), c.matches) << c.pattern << " ~ " << c.name;
    }
}

TEST(NamePatterns, ReportsPatternsThatMatchedNothing) {
    NamePatterns patterns({"*.txt", "*.dll", "setup.*"});
    EXPECT_TRUE(patterns.matches("a.txt"));
    EXPECT_TRUE(patterns.matches("SETUP.ini"));
    EXPECT_FALSE(patterns.matches("b.exe"));
    // "SETUP.ini" matches "setup.*" because case is ignored, and "*.txt" matched "a.txt", so only
    // "*.dll" never matched a name.
    EXPECT_EQ(patterns.unmatched(), std::vector<std::string>{"*.dll"});
    // An empty pattern list selects every name.
    EXPECT_TRUE(NamePatterns({}).matches("anything"));
}

// A stored name that is already valid UTF-8 is kept as it is, with or without the UTF-8 attribute.
// Otherwise it is converted through the code page, including double-byte pages whose trail byte
// equals '\\'. Under the attribute, broken UTF-8 is replaced rather than read through the code
// page.
TEST(NameDecoder, AttributeValidityAndCodePage) {
    struct Case {
        std::string stored;
        uint16_t attributes;
        int codePage;
        std::string name;
    } cases[] = {
        {"plain\\a.txt", 0x20, 1252, "plain\\a.txt"},
        {"caf\xC3\xA9", 0xA0, 1252, "caf\xC3\xA9"}, // UTF-8 attribute
        {"caf\xC3\xA9", 0x20, 1252, "caf\xC3\xA9"}, // valid UTF-8 without it
        {"caf\xE9", 0x20, 1252, "caf\xC3\xA9"},     // code page 1252
        {"\xD6\xD0\xCE\xC4", 0x20, 936, "中文"},    // code page 936
        {"\x83\x5C\\x", 0x20, 932, "ソ\\x"},        // trail byte 0x5C is no folder
        {"caf\xE9", 0xA0, 1252, "caf\xEF\xBF\xBD"}, // broken UTF-8 under the attribute
    };
    for (const Case &c : cases)
        EXPECT_EQ(NameDecoder(c.codePage).decode(c.stored, c.attributes), c.name) << c.stored;
}

// LC_ALL wins over LANG, "C" falls back to 1252, and a Chinese locale gives 936 whichever variant
// it names.
TEST(NameDecoder, DefaultCodePageFollowsTheLanguage) {
    struct Case {
        const char *lcAll, *lang;
        int codePage;
    } cases[] = {
        {nullptr, "zh_CN.UTF-8", 936},
        {nullptr, "en_US.UTF-8", 1252},
        {"zh_TW.UTF-8", "en_US.UTF-8", 936},
        {"C", "zh_CN.UTF-8", 1252},
    };
    for (const Case &c : cases) {
        c.lcAll ? setenv("LC_ALL", c.lcAll, 1) : unsetenv("LC_ALL");
        // LC_MESSAGES is cleared each time so that a value inherited from the test's environment
        // cannot decide the result.
        unsetenv("LC_MESSAGES");
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(NameDecoder::defaultCodePage(), c.codePage) << c.lang;
    }
    // Both variables are cleared so that later tests do not inherit the last case's locale.
    unsetenv("LC_ALL");
    unsetenv("LANG");
}

TEST(NameDecoder, CodePageNames) {
    EXPECT_EQ(parseCodePage("936"), 936);
    EXPECT_EQ(parseCodePage("cp1252"), 1252);
    EXPECT_EQ(parseCodePage("CP437"), 437);
    // A code page is accepted only as decimal digits, with an optional "cp" prefix in either case.
    // Empty text, the prefix alone, a name, a sign, an out-of-range number or trailing characters
    // all give nullopt.
    for (const char *bad : {"", "cp", "gbk", "-1", "12345678", "99999", "936x"})
        EXPECT_EQ(parseCodePage(bad), std::nullopt) << bad;
}
