/*
 * Checks the platform text conversions with tables of inputs and expected outputs. It covers UTF-8
 * to UTF-16 and back, how malformed input in either direction becomes U+FFFD, and conversion to
 * and from the ANSI code page that a Language selects. It also covers decoding any code page by
 * number into UTF-8, where a returned flag reports success, along with UTF-8 validity and
 * case-insensitive name comparison. Each failure message carries the input that produced it.
 */
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

using namespace vorn::platform;

TEST(TextEncoding, Utf8AndUtf16RoundTrip) {
    // The inputs span the empty string and UTF-8 sequences of one, two, three and four bytes, so
    // each encoded length goes through the round trip at least once.
    for (const char *text : {"", "setup.ini", "公司名称：", "Ünïcødé", "\xF0\x9F\x98\x80 emoji"}) {
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(text)), text) << text;
    }
    // A size of 2 rather than 1 shows that a code point above U+FFFF is split into two units
    // instead of being truncated to one.
    EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98\x80").size(), 2u); // a surrogate pair
}

TEST(TextEncoding, MalformedInputBecomesReplacementCharacters) {
    struct Case {
        std::string utf8;
        std::u16string expected;
    };
    // Bad bytes are replaced one for one in these cases: the overlong pair gives two U+FFFD, not
    // one, and the encoded surrogate gives three. A decoder that folded a whole bad sequence into
    // a single replacement would fail here.
    const Case cases[] = {
        {"a\x80"
         "b",
         u"a\uFFFDb"},                           // stray continuation byte
        {"\xE4\xB8", u"\uFFFD\uFFFD"},           // sequence cut at the end
        {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.expected) << c.utf8;
    // In the other direction, a lone high surrogate followed by an ordinary unit becomes the UTF-8
    // form of U+FFFD, and the 'x' after it is kept.
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

TEST(TextEncoding, AnsiCodePageFollowsTheLanguage) {
    // Chinese selects 936 and English selects 1252, and every toAnsiCodePage case below depends on
    // that choice.
    EXPECT_EQ(ansiCodePage(Language::Chinese), 936);
    EXPECT_EQ(ansiCodePage(Language::English), 1252);
    struct Case {
        std::u16string text;
        Language language;
        std::string bytes;
    };
    // A character the page cannot hold becomes one '?', and the rest of the string is still
    // converted. The unpaired-surrogate case gets the same treatment.
    const Case cases[] = {
        {u"中文", Language::Chinese, "\xD6\xD0\xCE\xC4"},
        {u"Orvane检测", Language::Chinese, "Orvane\xBC\xEC\xB2\xE2"},
        {u"café €", Language::English, "caf\xE9 \x80"},
        {u"a中b", Language::English, "a?b"},                           // missing from 1252
        {u"x\u00E9\u0E01y", Language::Chinese, "x\xA8\xA6?y"},         // Thai is not in GBK
        {std::u16string(1, char16_t(0xDC00)), Language::English, "?"}, // unpaired surrogate
    };
    for (const Case &c : cases) {
        EXPECT_EQ(toAnsiCodePage(c.text, c.language), c.bytes) << utf16ToUtf8(c.text);
    }
    // Decoding uses the same mapping from language to page, so the bytes produced in the first
    // case come back as the original text.
    EXPECT_EQ(fromAnsiCodePage("\xD6\xD0\xCE\xC4", Language::Chinese), u"中文");
    EXPECT_EQ(fromAnsiCodePage("caf\xE9", Language::English), u"café");
}

TEST(TextEncoding, CodePagesByNumberAndUtf8Validity) {
    struct Case {
        std::string bytes;
        int codePage;
        std::string utf8;
    };
    // Here pages are chosen by number, not by Language. The 932 cases check that a trail byte is
    // taken together with its lead byte, and 65001 passes UTF-8 through while replacing only the
    // byte that breaks it.
    const Case cases[] = {
        {"\xD6\xD0\xCE\xC4", 936, "中文"},
        {"caf\xE9 \x80", 1252, "café €"},
        {"\x82\xA0", 932, "あ"},
        {"\x83\x5C", 932, "ソ"}, // a trail byte that is a backslash in ASCII
        {"\x80", 437, "Ç"},
        {"\xD0\xBF\xFF", 65001, "п\xEF\xBF\xBD"}, // UTF-8 itself, the broken byte replaced
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_TRUE(codePageToUtf8(c.bytes, c.codePage, out)) << c.codePage;
        EXPECT_EQ(out, c.utf8) << c.codePage;
    }
    // With an unknown page number the function returns false and leaves the out parameter's
    // earlier contents in place.
    std::string out = "kept";
    EXPECT_FALSE(codePageToUtf8("x", 99999, out));
    EXPECT_EQ(out, "kept");

    // The encoded replacement character counts as valid. The invalid inputs mirror the malformed
    // decoding cases: lone high bytes, an overlong form, an encoded surrogate and a cut sequence.
    for (const char *valid : {"", "plain", "中文", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD"})
        EXPECT_TRUE(isValidUtf8(valid)) << valid;
    for (const char *invalid : {"\xE9t\xE9", "\xC0\xAF", "\xED\xA0\x80", "\xE4\xB8"})
        EXPECT_FALSE(isValidUtf8(invalid)) << invalid;
}

TEST(TextEncoding, CaseFoldingForNames) {
    EXPECT_TRUE(equalsIgnoreCase(u"REGISTER", u"register"));
    EXPECT_TRUE(equalsIgnoreCase(u"ÉTÉ", u"été"));
    EXPECT_TRUE(equalsIgnoreCase(u"中文", u"中文"));
    EXPECT_FALSE(equalsIgnoreCase(u"Product", u"Products"));
    // In ASCII, '[' and '{' differ by the same bit that separates 'A' from 'a', so a fold that
    // only flipped that bit would wrongly call them equal.
    EXPECT_FALSE(equalsIgnoreCase(u"[", u"{")); // not folded: only letters
}
