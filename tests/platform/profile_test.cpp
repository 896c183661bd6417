/*
 * Tests for the INI reader. getPrivateProfileString and getPrivateProfileInt read a file from
 * disk, and ProfileFile::parse reads bytes that getString, getInt and hasSection then query.
 * Section and key names match whatever their case, and the first of any repeated section or key
 * wins. Values are trimmed unless quoted, and they are cut to the requested length. Files may be
 * UTF-16LE, or UTF-8 with or without a byte-order mark. Other bytes are read in the code page of
 * the given Language. probes() counts name comparisons, so a test can bound the work each lookup
 * does.
 */
#include "platform/profile.h"
#include "platform/text_encoding.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace vorn::platform;
using vorn::platform::test::TempFolder;
using vorn::platform::test::utf16leFile;

namespace {

// Traps for the reader: a blank after "VRD Testing Suite", integer values "2abc" and "-3", a
// quoted value, a commented-out key, and a second [Product] whose "folder" must lose to the first.
const char *kSetupIni = "; product set-up\r\n"
                        "[English]\r\n"
                        "Name = VRD Testing Suite \r\n"
                        "ProgramLnk=2abc\r\n"
                        "DesktopLnk=-3\r\n"
                        "P_LNK1=bin\\tool.exe;Tool.lnk\r\n"
                        "\r\n"
                        "[中文]\r\n"
                        "Name=试验机软件\r\n"
                        "[product]\r\n"
                        "VERSION=12\r\n"
                        "DataFile=\"Data.cab\"\r\n"
                        ";folder=Commented\r\n"
                        "folder=Vorn\\VRD\r\n"
                        "[Product]\r\n"
                        "folder=second section is ignored\r\n";

} // namespace

// The same text is written as UTF-16LE, as UTF-8 with a mark and as plain UTF-8, and every form
// must give the same answers.
TEST(Profile, ReadsTheInstallerFileInEveryEncoding) {
    TempFolder dir;
    const std::string utf8 = kSetupIni;
    struct Form {
        const char *name;
        std::string bytes;
    };
    const Form forms[] = {
        {"utf16le.ini", utf16leFile(utf8)},
        {"utf8bom.ini", "\xEF\xBB\xBF" + utf8},
        {"utf8.ini", utf8},
    };
    for (const Form &form : forms) {
        dir.write(form.name, form.bytes);
        const std::u16string path = dir.wide(form.name);
        SCOPED_TRACE(form.name);
        // The lookup uses "english"/"NAME" against "[English]"/"Name", and the blanks around the
        // value are dropped.
        EXPECT_EQ(getPrivateProfileString(u"english", u"NAME", u"", 299, path),
                  u"VRD Testing Suite");
        EXPECT_EQ(getPrivateProfileString(u"中文", u"Name", u"", 299, path), u"试验机软件");
        // The surrounding quotes are removed from "Data.cab".
        EXPECT_EQ(getPrivateProfileString(u"Product", u"DataFile", u"", 199, path), u"Data.cab");
        // The line starting with ';' is a comment, and the repeated [Product] section is ignored,
        // so the first real "folder" line wins.
        EXPECT_EQ(getPrivateProfileString(u"Product", u"folder", u"", 298, path), u"Vorn\\VRD");
        EXPECT_EQ(getPrivateProfileString(u"English", u"P_LNK1", u"", 299, path),
                  u"bin\\tool.exe;Tool.lnk");
        // "12" parses to 12; the default 10 would show a failed lookup.
        EXPECT_EQ(getPrivateProfileInt(u"Product", u"Version", 10, path), 12u);
    }
}

// Integers are read from leading digits after blanks and an optional '+', stopping at the first
// non-digit, so "1.5" gives 1. With no digits, the default is returned. "-3" gives 0 while "-x"
// gives the default, and values past 32 bits clamp to 4294967295.
TEST(Profile, IntegerRule) {
    struct Case {
        const char *value; // nullptr: key missing
        std::uint32_t expected;
    };
    // Each case parses a one-key file with default 10.
    const Case cases[] = {
        {nullptr, 10},
        {"", 10},
        {"abc", 10},
        {"2abc", 2},
        {"0", 0},
        {"-3", 0},
        {"-x", 10},
        {"+7", 7},
        {"  42  ", 42},
        {"007", 7},
        {"4294967295", 4294967295u},
        {"99999999999", 4294967295u},
        {"1.5", 1},
    };
    for (const Case &c : cases) {
        std::string file = "[Product]\n";
        // A null value leaves the key line out, so the key is missing.
        if (c.value) file += std::string("Version=") + c.value + "\n";
        EXPECT_EQ(ProfileFile::parse(file).getInt(u"Product", u"Version", 10), c.expected)
            << (c.value ? c.value : "(missing)");
    }
}

// A 250-character value asked for with length 199 comes back as its first 199 characters.
TEST(Profile, ValuesAreCutToTheRequestedLength) {
    const std::string longValue(250, 'x');
    ProfileFile profile = ProfileFile::parse("[Product]\nDataFile=" + longValue + "\n");
    EXPECT_EQ(profile.getString(u"Product", u"DataFile", u"", 199), std::u16string(199, u'x'));
    // The default is cut too: "default" with length 3 gives "def".
    EXPECT_EQ(profile.getString(u"Product", u"Missing", u"default", 3), u"def");
}

// A missing file, section or key each gives the default.
TEST(Profile, MissingFileSectionOrKeyGivesTheDefault) {
    TempFolder dir;
    const std::u16string missing = dir.wide("nothing.ini");
    EXPECT_EQ(getPrivateProfileString(u"Product", u"folder", u"", 298, missing), u"");
    EXPECT_EQ(getPrivateProfileInt(u"Product", u"Version", 10, missing), 10u);

    ProfileFile profile = ProfileFile::parse(kSetupIni);
    EXPECT_FALSE(profile.hasSection(u"Deutsch"));
    EXPECT_EQ(profile.getString(u"Deutsch", u"Name", u"", 299), u"");
    // ProgramLnk exists only in [English], so looking it up in [中文] gives the default. Sections do
    // not share keys.
    EXPECT_EQ(profile.getInt(u"中文", u"ProgramLnk", 0), 0u);
    // "-3" reads as 0, not as the default.
    EXPECT_EQ(profile.getInt(u"English", u"DesktopLnk", 0), 0u);
    EXPECT_EQ(profile.getInt(u"English", u"ProgramLnk", 0), 2u);
}

TEST(Profile, FileInTheChineseCodePage) {
    const std::string gbk = "[\xD6\xD0\xCE\xC4]\r\nName=\xCA\xD4\xD1\xE9\r\n"; // [中文] Name=试验
    EXPECT_EQ(ProfileFile::parse(gbk, Language::Chinese).getString(u"中文", u"Name", u"", 299),
              u"试验");
}

TEST(Profile, BrokenFilesDoNotBreakTheReader) {
    struct Case {
        const char *what;
        std::string bytes;
        std::u16string expectedName;
    };
    // Each broken file must still yield Name from [A]. Keys before any section, lines without '=',
    // an unclosed header and a dangling last UTF-16 byte are skipped or tolerated. A byte that is
    // bad UTF-8 after a mark becomes U+FFFD.
    const Case cases[] = {
        {"empty file", "", u""},
        {"key before any section", "Name=orphan\n[A]\nName=kept\n", u"kept"},
        {"unclosed section header", "[A\nName=x\n", u"x"},
        {"line without equals sign", "[A]\ngarbage line\nName=y\n", u"y"},
        {"odd UTF-16 length", std::string("\xFF\xFE[\0A\0]\0\n\0N\0a\0m\0e\0=\0z\0\n\0\n", 25),
         u"z"},
        {"not UTF-8: the English code page", "[A]\nName=caf\xE9\n", u"caf\u00E9"},
        {"UTF-8 mark, then broken UTF-8",
         "\xEF\xBB\xBF[A]\nName=a\xFF"
         "b\n",
         u"a\uFFFDb"},
        {"old Mac line ends", "[A]\rName=cr\r", u"cr"},
        {"quoted blanks kept", "[A]\nName=\"  padded  \"\n", u"  padded  "},
        {"inline semicolon is part of the value", "[A]\nName=a ; b\n", u"a ; b"},
    };
    for (const Case &c : cases) {
        // Language::English selects the code page used when the bytes are not UTF-8, so the lone
        // 0xE9 reads as é.
        EXPECT_EQ(ProfileFile::parse(c.bytes, Language::English).getString(u"A", u"Name", u"", 299),
                  c.expectedName)
            << c.what;
    }
}

// Every lookup must take a fixed amount of work however long its section is: a
// lookup that scanned the section made a 60,000-key setup.ini take minutes to read.
TEST(Profile, LookupsInAHugeSectionTakeConstantWork) {
    // Widens each byte; it works only for ASCII text.
    const auto wide = [](const std::string &ascii) {
        return std::u16string(ascii.begin(), ascii.end());
    };
    constexpr int kKeys = 60000;
    // [Product] comes first, then 60,000 keys in [English], then a key repeated in another case
    // and a second [english] section. The last two must both lose to the first ones.
    std::string file = "[Product]\nP_LNK1=first wins\n[English]\n";
    for (int n = 1; n <= kKeys; ++n)
        file += "P_LNK" + std::to_string(n) + "=v" + std::to_string(n) + "\n";
    file += "p_lnk7=a repeated key is ignored\n[english]\nP_LNK8=a repeated section too\n";
    const ProfileFile profile = ProfileFile::parse(file);
    // A lookup compares the section's name and the key's with the few stored names
    // that share their hash slot, never with all of them.
    constexpr std::size_t kMostProbesPerLookup = 8;
    std::size_t lookups = 0;
    // Keys are looked up from the last back to the first, with the case switching on every key, so
    // neither order nor case helps the lookup.
    for (int n = kKeys; n >= 1; --n) {
        const std::string key = (n % 2 ? "p_lnk" : "P_LNK") + std::to_string(n);
        ASSERT_EQ(profile.getString(u"english", wide(key), u"", 299),
                  wide("v" + std::to_string(n)));
        ++lookups;
        // probes() is a running total, so the bound grows by 8 with each lookup.
        ASSERT_LE(profile.probes(), kMostProbesPerLookup * lookups) << "after " << key;
    }
    // The repeated key and the repeated section are both ignored, and the first values stay.
    EXPECT_EQ(profile.getString(u"English", u"P_LNK7", u"", 299), u"v7");
    EXPECT_EQ(profile.getString(u"English", u"P_LNK8", u"", 299), u"v8");
    EXPECT_EQ(profile.getString(u"PRODUCT", u"p_lnk1", u"", 299), u"first wins");
}
