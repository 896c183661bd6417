/*
 * Checks the installer's text helpers against literal expected values. These are loadString's
 * two-language table, the placeholder filling of Phrase and fillPlaceHolders, the folder chooser's
 * path helpers and the wrap of ProgressCounter.
 */
#include "folder_choice.h"
#include "phrase.h"
#include "progress_counter.h"
#include "string_table.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vorn::setup;

TEST(StringTable, TextsKeepTheirBlanksAndPunctuationInBothLanguages) {
    struct Case {
        int id;
        Language language;
        const char16_t *text;
    };
    // Texts are compared character for character, so doubled blanks, full-width colons, trailing
    // spaces and embedded newlines are part of each expected value.
    const Case cases[] = {
        {IdsCompany, Language::English, u"Company："},
        {IdsDiskSpace, Language::English, u"Disk space required:            200M "},
        {IdsDiskSpace, Language::Chinese, u"软件空间:            200M "},
        {IdsSelectFolder, Language::Chinese,
         u"    安装程序将软件安装到下面的文件夹中,如果要安装到不同的文件夹选择\"更改\"按钮!"},
        {IdsWelcome, Language::English,
         u"Welcome  to the software installation! To continue click Next."},
        {IdsFinished, Language::English,
         u"Software has been  installed on your computer, \n\nClick Finish to close setup program"},
        {IdsLanguageName, Language::Chinese, u"中文"},
        {IdsLicenceFile, Language::English, u"license_en.txt"},
        {IdsNow, Language::Chinese, u"正在... ..."},
        {IdsChange, Language::Chinese, u"更改"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(loadString(c.id, c.language), QString::fromUtf16(c.text)) << c.id;
    // An id with no entry gives an empty string rather than an error.
    EXPECT_TRUE(loadString(136, Language::English).isEmpty());
}

TEST(StringTable, EveryIdHasBothLanguages) {
    // Ids 137 to 164 form one unbroken block, and each needs a non-empty text in both languages.
    for (int id = 137; id <= 164; ++id) {
        EXPECT_FALSE(loadString(id, Language::English).isEmpty()) << id;
        EXPECT_FALSE(loadString(id, Language::Chinese).isEmpty()) << id;
    }
}

TEST(StringTable, UninstallTextsHaveBothLanguagesWithTheSamePlaceHolders) {
    const QRegularExpression placeHolder(QStringLiteral("%[1-9]"));
    // Sorting the matches lets the two languages place their placeholders in different orders,
    // while a missing or extra placeholder still shows as a difference.
    const auto placeHolders = [&](const QString &text) {
        QStringList found;
        for (const auto &match : placeHolder.globalMatch(text))
            found << match.captured();
        found.sort();
        return found;
    };
    for (int id = IdsUninstallQuestion; id <= IdsCouldNotRestoreKey; ++id) {
        const QString english = loadString(id, Language::English);
        if (english.isEmpty()) continue; // a gap between the groups
        const QString chinese = loadString(id, Language::Chinese);
        EXPECT_FALSE(chinese.isEmpty()) << id;
        EXPECT_EQ(placeHolders(english), placeHolders(chinese)) << id;
    }
}

TEST(Phrase, FillsItsPlaceHoldersOnceWithReasonsInTheSameLanguage) {
    // A file name holding "%2" must not take the reason's place.
    const Phrase kept(IdsKept, {"/opt/a%2b"}, {Phrase(IdsEarlierFile, {"/opt/x"})});
    EXPECT_EQ(kept.in(Language::English), "kept /opt/a%2b (the earlier /opt/x)");
    EXPECT_EQ(kept.in(Language::Chinese), "保留 /opt/a%2b（原来的 /opt/x）");
    // A placeholder with no argument, such as %3 here, and a percent sign not followed by a digit
    // both stay as written.
    EXPECT_EQ(fillPlaceHolders("%1 of %3 at 100%", {"a"}), "a of %3 at 100%");
    EXPECT_TRUE(Phrase().in(Language::English).isEmpty());
}

TEST(FolderChoice, PathRules) {
    EXPECT_EQ(withTrailingSlash("Tools"), "Tools/");
    EXPECT_EQ(withTrailingSlash("Tools/"), "Tools/");
    // An empty folder name gives just a slash.
    EXPECT_EQ(withTrailingSlash(""), "/");
    EXPECT_EQ(toSlashes("Maker\\Tools\\"), "Maker/Tools/");
    EXPECT_EQ(installPathFor("/apps", "Tools/"), "/apps/Tools/");
    EXPECT_EQ(installPathFor("/", "Tools/"), "/Tools/");
    const QString forty = "/home/" + QString(34, u'x');
    ASSERT_EQ(forty.size(), 40);
    // A path over 35 characters keeps its first 35 and gets an ellipsis, so the 40-character path
    // shrinks; one of exactly 35 is left whole.
    EXPECT_EQ(browserStatusText(forty), forty.left(35) + "...");
    EXPECT_EQ(browserStatusText(forty.left(35)), forty.left(35));
}

TEST(ProgressCounter, WrapsPastHundred) {
    struct Case {
        uint32_t start, k, expected;
    };
    // Going past 100 subtracts 100, so 98+3 gives 1 and 100+6 gives 6, while landing exactly on
    // 100 (97+3) stays 100.
    for (const Case c : {Case{98, 3, 1}, Case{100, 6, 6}, Case{20, 3, 23}, Case{97, 3, 100}}) {
        ProgressCounter counter;
        counter.set(c.start);
        EXPECT_EQ(counter.advance(c.k), c.expected) << c.start << "+" << c.k;
    }
}
