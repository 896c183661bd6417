/*
 * Checks the settings-file writer against hand-built files. settingsBytes lays out a header and
 * length-prefixed typed records, and each test writes such bytes to a temporary path. The test
 * then runs writeUserAndVersion or the SettingsFile calls on that path and compares the bytes read
 * back with an expected file built the same way. Record type 0 stands for the product record and
 * type 6 for the user record. The cases cover in-place replacement, appending, moving later
 * records, error codes for broken or missing files, the user record layout and narrowing text to a
 * language's code page.
 */
#include "narrow_text.h"
#include "settings_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace vorn::setup;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// One record as settingsBytes writes it: the 16-bit type, then the 16-bit length of data, then the
// data itself.
struct Record {
    uint16_t type;
    Bytes data;
};

// Low byte first, so 0x1234 appends 0x34 and then 0x12.
void append16(Bytes &b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void append32(Bytes &b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A whole file: the four signature bytes, then the 32-bit format version and the 32-bit record
// count, which make 12 header bytes in all, then each record in the given order.
Bytes settingsBytes(const std::vector<Record> &records, uint32_t formatVersion = 1) {
    Bytes b = {0x02, 0x6F, 0x76, 0x74};
    append32(b, formatVersion);
    append32(b, static_cast<uint32_t>(records.size()));
    for (const Record &r : records) {
        append16(b, r.type);
        append16(b, static_cast<uint16_t>(r.data.size()));
        b.insert(b.end(), r.data.begin(), r.data.end());
    }
    return b;
}

Bytes filled(size_t size, uint8_t value) {
    return Bytes(size, value);
}

class SettingsFileTest : public ::testing::Test {
protected:
    // The process id in the name keeps separate test processes off one file; TearDown removes it
    // after each test.
    fs::path path =
        fs::path(::testing::TempDir()) / ("vornsetting-" + std::to_string(::getpid()) + ".tvo");
    void TearDown() override { fs::remove(path); }

    void write(const Bytes &bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    Bytes read() const {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
};

// Overwrites the four bytes at ProductVersionOffset with version, low byte first, as the writer is
// expected to store it; version 10 gives 0x0A 0 0 0.
Bytes productWithVersion(Bytes product, uint32_t version) {
    for (int i = 0; i < 4; ++i)
        product[SettingsFile::ProductVersionOffset + i] = static_cast<uint8_t>(version >> (8 * i));
    return product;
}

} // namespace

TEST_F(SettingsFileTest, UserAndProductRecordsAreWrittenByteForByte) {
    const Bytes product = filled(232, 0x11);
    const Bytes user = makeUserRecord("Orvane Ltd", "qa@example.com", "");
    const Bytes other = {1, 2, 3};
    struct Case {
        const char *name;
        std::vector<Record> before;
        std::vector<Record> after;
    };
    // The user record is 1750 bytes, so a 1750-byte record of type 6 is replaced in place, while
    // lengths of 20 or 3000 make the records after it move.
    const Case cases[] = {
        {"both present, same sizes: replaced in place",
         {{0, product}, {6, filled(1750, 0xEE)}},
         {{0, productWithVersion(product, 10)}, {6, user}}},
        {"only the product record: user record appended",
         {{0, product}},
         {{0, productWithVersion(product, 10)}, {6, user}}},
        {"user record in the middle with another length: the rest moves",
         {{3, other}, {6, filled(20, 0xEE)}, {9, other}, {0, product}},
         {{3, other}, {6, user}, {9, other}, {0, productWithVersion(product, 10)}}},
        {"user record last with another length: rewritten and the file extended",
         {{0, product}, {6, filled(3000, 0xEE)}},
         {{0, productWithVersion(product, 10)}, {6, user}}},
        {"only the first record of a type is replaced",
         {{0, product}, {6, filled(1750, 0xEE)}, {6, other}},
         {{0, productWithVersion(product, 10)}, {6, user}, {6, other}}},
    };
    for (const Case &c : cases) {
        write(settingsBytes(c.before));
        const SettingsWriteResult r =
            writeUserAndVersion(path.string(), "Orvane Ltd", "qa@example.com", "", 10);
        // All four stages report 0 on success, and the file must then match exactly, including the
        // records the writer leaves alone.
        EXPECT_EQ(r.openCode, 0u) << c.name;
        EXPECT_EQ(r.userCode, 0u) << c.name;
        EXPECT_EQ(r.readProductCode, 0u) << c.name;
        EXPECT_EQ(r.writeProductCode, 0u) << c.name;
        EXPECT_EQ(read(), settingsBytes(c.after)) << c.name;
    }
}

TEST_F(SettingsFileTest, UserRecordLayout) {
    // The record is 1750 bytes with texts starting at 0, 250 and 500 and zeros everywhere else.
    const Bytes user = makeUserRecord("ACME", std::string(300, 'e'), "555");
    ASSERT_EQ(user.size(), 1750u);
    EXPECT_EQ(std::string(user.begin(), user.begin() + 4), "ACME");
    EXPECT_EQ(user[4], 0);
    EXPECT_EQ(std::string(user.begin() + 250, user.begin() + 449), std::string(199, 'e'));
    // The 300-character text is cut to 199 characters, so its terminator lands at 449, inside its
    // field.
    EXPECT_EQ(user[449], 0); // a long text keeps its terminator
    EXPECT_EQ(std::string(user.begin() + 500, user.begin() + 503), "555");
    EXPECT_EQ(std::count(user.begin() + 503, user.end(), 0), 1750 - 503);
}

TEST_F(SettingsFileTest, BrokenFilesAreLeftAloneWithTheirCodes) {
    Bytes badSignature = settingsBytes({{0, filled(232, 0)}});
    // Changing only the first byte breaks the signature while the rest of the file stays well
    // formed.
    badSignature[0] = 0x03;
    struct Case {
        const char *name;
        Bytes bytes;
        uint32_t openCode;
    };
    const Case cases[] = {
        {"wrong signature", badSignature, SettingsFile::BadSignatureOrData},
        {"format version 2", settingsBytes({{0, filled(232, 0)}}, 2),
         SettingsFile::BadFormatVersion},
        {"too short for a header", Bytes{0x02, 0x6F}, SettingsFile::BadSignatureOrData},
    };
    for (const Case &c : cases) {
        write(c.bytes);
        const SettingsWriteResult r = writeUserAndVersion(path.string(), "a", "b", "c", 10);
        EXPECT_EQ(r.openCode, c.openCode) << c.name;
        // After a failed open the later stages keep NotOpen, and the file stays byte for byte as
        // written.
        EXPECT_EQ(r.userCode, SettingsFile::NotOpen) << c.name;
        EXPECT_EQ(r.writeProductCode, SettingsFile::NotOpen) << c.name;
        EXPECT_EQ(read(), c.bytes) << c.name;
    }
    fs::remove(path);
    // For a missing file the open code is the errno of the failed open, and the writer does not
    // create the file.
    EXPECT_EQ(writeUserAndVersion(path.string(), "a", "b", "c", 10).openCode,
              static_cast<uint32_t>(ENOENT));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(SettingsFileTest, ReadProductRecordCodes) {
    SettingsFile file;
    uint8_t buffer[232];
    uint16_t length = 0;
    EXPECT_EQ(file.readProductRecord(buffer, length), SettingsFile::NotOpen);

    write(settingsBytes({{6, filled(10, 1)}, {0, filled(240, 2)}}));
    ASSERT_EQ(file.open(path.string()), 0u);
    // A 240-byte product record does not fit the 232-byte buffer, so the read is refused rather
    // than cut; the type 6 record before it is stepped over.
    EXPECT_EQ(file.readProductRecord(buffer, length), SettingsFile::ProductRecordTooLong);
    file.close();

    write(settingsBytes({{6, filled(10, 1)}}));
    ASSERT_EQ(file.open(path.string()), 0u);
    EXPECT_EQ(file.readProductRecord(buffer, length), SettingsFile::NoProductRecord);
    file.close();

    // The count promises more records than the file holds.
    Bytes truncated = settingsBytes({{6, filled(10, 1)}});
    // Byte 8 is the low byte of the record count, so the header now claims 3 records where only 1
    // follows. Running off the end counts as no product record, and a write reports bad data.
    truncated[8] = 3;
    write(truncated);
    ASSERT_EQ(file.open(path.string()), 0u);
    EXPECT_EQ(file.readProductRecord(buffer, length), SettingsFile::NoProductRecord);
    EXPECT_EQ(file.writeRecord(buffer, 4, 0), SettingsFile::BadSignatureOrData);

    write(settingsBytes({{0, filled(100, 7)}}));
    ASSERT_EQ(file.open(path.string()), 0u);
    // A product record shorter than the buffer is read whole: length becomes 100 and the last
    // copied byte sits at index 99.
    EXPECT_EQ(file.readProductRecord(buffer, length), 0u);
    EXPECT_EQ(length, 100);
    EXPECT_EQ(buffer[99], 7);
}

TEST_F(SettingsFileTest, DefaultVersionIsStoredLittleEndianAtOffset52) {
    write(settingsBytes({{0, filled(232, 0xFF)}}));
    writeUserAndVersion(path.string(), "a", "b", "c", 10);
    const Bytes bytes = read();
    // Skips 12 header bytes, then 4 bytes of type and length for the first record, then 52 bytes
    // into its data.
    const size_t at = 12 + 4 + 52;
    EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + 4), (Bytes{0x0A, 0, 0, 0}));
}

TEST(NarrowText, CodePageOfTheLanguageCutAtACharacterBoundary) {
    struct Case {
        QString text;
        vorn::setup::Language language;
        std::string expected;
    };
    const QString manyChinese = QString(150, QChar(0x516C)); // 公, two bytes in GBK
    const Case cases[] = {
        {QString::fromUtf16(u"公司"), vorn::setup::Language::Chinese, "\xB9\xAB\xCB\xBE"},
        {QString::fromUtf16(u"Café"), vorn::setup::Language::English, "Caf\xE9"},
        {QString::fromUtf16(u"公"), vorn::setup::Language::English, "?"},
        {QString(250, u'x'), vorn::setup::Language::English, std::string(199, 'x')},
        // 99 characters (198 bytes): the 100th would not leave room for the terminator.
        {manyChinese, vorn::setup::Language::Chinese,
         [] {
             std::string s;
             for (int i = 0; i < 99; ++i)
                 s += "\xB9\xAB";
             return s;
         }()},
    };
    // ansiText converts to the code page of the language and writes "?" for a character that page
    // lacks. It cuts at 199 bytes without splitting a two-byte character, the same 199-byte limit
    // that UserRecordLayout shows.
    for (const Case &c : cases)
        EXPECT_EQ(vorn::setup::ansiText(c.text, c.language), c.expected) << c.text.toStdString();
}
