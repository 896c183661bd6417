// Inputs found by the fuzz targets, cut down to what shows each fault.
#include "settings_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

using vorn::setup::SettingsFile;

// A record whose length runs past the end of the file: a record appended
// after it could never be found again, so the write must fail, not report
// success (found by fuzz_settings_file).
TEST(FuzzRegression, SettingsRecordRunningPastTheEndIsNotAppendedTo) {
    TempDir dir;
    const std::string path = dir / "vornsetting.tvo";
    // Signature, version 1, one record of type 9 claiming 1000 bytes with 10.
    std::vector<uint8_t> bytes = {0x02, 0x6F, 0x76, 0x74, 1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0xE8, 3};
    bytes.insert(bytes.end(), 10, 0x99);
    TempDir::write(path, bytes);
    SettingsFile file;
    ASSERT_EQ(file.open(path), SettingsFile::Ok);
    const uint8_t product[SettingsFile::ProductRecordSize] = {};
    EXPECT_EQ(
        file.writeRecord(product, SettingsFile::ProductRecordSize, SettingsFile::ProductRecordType),
        SettingsFile::BadSignatureOrData);
    file.close();
    EXPECT_EQ(TempDir::read(path), bytes);
}
