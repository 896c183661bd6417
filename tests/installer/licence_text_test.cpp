/*
 * Unit tests for the licence-text helpers: a packed version number split into major, minor and
 * build, printf-style placeholders in a licence pattern filled from those parts, and a UTF-16
 * licence file read and filled in one call. The cases fix which conversions are filled and which
 * stay as written.
 */
#include "licence_text.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn::setup;

TEST(LicenceText, VersionSplitsIntoMajorMinorBuild) {
    // The expected parts show the split: build is the last six decimal digits, minor the two
    // before them and major the rest, so 123456789 gives 1, 23 and 456789.
    const VersionParts a = splitVersion(123456789);
    EXPECT_EQ(a.major, 1u);
    EXPECT_EQ(a.minor, 23u);
    EXPECT_EQ(a.build, 456789u);
    const VersionParts b = splitVersion(10);
    EXPECT_EQ(b.major, 0u);
    EXPECT_EQ(b.minor, 0u);
    EXPECT_EQ(b.build, 10u);
}

TEST(LicenceText, PatternsAreFilledSafely) {
    struct Case {
        const char *pattern;
        uint32_t version;
        const char *expected;
    };
    // Placeholders take major, minor and build in that order, and any beyond the third get 0.
    // Widths, zero padding and length modifiers are honoured, so 201000042 (2, 1, 42) prints as
    // 02-1-000042.
    const Case cases[] = {
        {"Version %u.%u.%u", 123456789, "Version 1.23.456789"},
        {"Only %d here", 123456789, "Only 1 here"},
        {"%02u-%ld-%06lu", 201000042, "02-1-000042"},
        {"100%% sure, v%x", 1100000000, "100% sure, vb"},
        {"%u %u %u %u", 10, "0 0 10 0"},
        // Conversions that would read text or write memory stay literal.
        {"%s and %n and %p", 10, "%s and %n and %p"},
        {"%*d stays", 10, "%*d stays"},
        {"lone percent at the end %", 10, "lone percent at the end %"},
        {"no placeholders", 10, "no placeholders"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatLicence(QString::fromUtf8(c.pattern), c.version),
                  QString::fromUtf8(c.expected))
            << c.pattern;
}

TEST(LicenceText, ReadsUtf16LeFileAndDropsOddByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath("license_en.txt");
    const QString text = QString::fromUtf16(u"授权 v%u.%u.%u");
    QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // The expected text shows that the odd last byte is dropped rather than failing the read.
    bytes.append('\x41'); // odd trailing byte
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    EXPECT_EQ(loadLicenceText(path, 123456789), QString::fromUtf16(u"授权 v1.23.456789"));
    // A missing file gives an empty string.
    EXPECT_TRUE(loadLicenceText(dir.filePath("missing.txt"), 10).isEmpty());
}
