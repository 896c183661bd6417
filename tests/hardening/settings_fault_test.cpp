// The settings file update (user record, then product version) either happens
// whole or leaves the file as it was, even when the disk fills up part-way.
#include "fault_injection.h"
#include "settings_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using vorn::setup::SettingsFile;
using vorn::setup::writeUserAndVersion;

namespace {

void appendRecord(std::vector<uint8_t> &file, uint16_t type, std::vector<uint8_t> data) {
    const uint16_t length = uint16_t(data.size());
    file.insert(file.end(),
                {uint8_t(type), uint8_t(type >> 8), uint8_t(length), uint8_t(length >> 8)});
    file.insert(file.end(), data.begin(), data.end());
}

// Product record, a short user record in the middle (the update must move
// what follows it) and a record of another kind at the end.
std::vector<uint8_t> settingsFile() {
    std::vector<uint8_t> file = {0x02, 0x6F, 0x76, 0x74, 1, 0, 0, 0, 3, 0, 0, 0};
    appendRecord(file, SettingsFile::ProductRecordType,
                 std::vector<uint8_t>(SettingsFile::ProductRecordSize, 0x11));
    appendRecord(file, SettingsFile::UserRecordType, std::vector<uint8_t>(8, 'u'));
    appendRecord(file, 9, std::vector<uint8_t>(100, 0x99));
    return file;
}

uint32_t productVersion(const std::string &path) {
    SettingsFile file;
    uint8_t product[SettingsFile::ProductRecordSize] = {};
    uint16_t length = 0;
    if (file.open(path) != SettingsFile::Ok ||
        file.readProductRecord(product, length) != SettingsFile::Ok)
        return 0;
    const uint8_t *v = product + SettingsFile::ProductVersionOffset;
    return uint32_t(v[0] | (v[1] << 8) | (v[2] << 16) | (uint32_t(v[3]) << 24));
}

} // namespace

TEST(SettingsFaults, UpdateCutShortLeavesThePreviousFile) {
    const std::vector<uint8_t> original = settingsFile();
    // Room for a few bytes more than the file has, and for most of the move.
    for (rlim_t room :
         {rlim_t(original.size()), rlim_t(original.size() + 10), rlim_t(original.size() + 1700)}) {
        SCOPED_TRACE(room);
        TempDir dir;
        const std::string path = dir / "vornsetting.tvo";
        TempDir::write(path, original);
        vorn::setup::SettingsWriteResult result;
        {
            hardening::FileSizeLimit limit(room);
            ASSERT_TRUE(limit.ok());
            result = writeUserAndVersion(path, "Orvane", "lab@example.com", "010-1234", 0x01020304);
        }
        EXPECT_NE(result.userCode, SettingsFile::Ok);
        EXPECT_EQ(TempDir::read(path), original);
        // Nothing else is left in the folder (no temporary copies).
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

TEST(SettingsFaults, CompleteUpdateKeepsOtherRecordsAndPermissions) {
    TempDir dir;
    const std::string path = dir / "vornsetting.tvo";
    TempDir::write(path, settingsFile());
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    auto result = writeUserAndVersion(path, "Orvane", "lab@example.com", "010-1234", 0x01020304);
    EXPECT_EQ(result.userCode, SettingsFile::Ok);
    EXPECT_EQ(result.writeProductCode, SettingsFile::Ok);
    EXPECT_EQ(productVersion(path), 0x01020304u);
    const std::vector<uint8_t> bytes = TempDir::read(path);
    ASSERT_GE(bytes.size(), 104u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 104, bytes.end() - 100),
              (std::vector<uint8_t>{9, 0, 100, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 100, bytes.end()),
              std::vector<uint8_t>(100, 0x99));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}
