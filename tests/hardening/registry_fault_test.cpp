// A registry script imported while the disk fills up: the import fails, and
// the store, opened afresh, holds exactly what it held before.
#include "fault_injection.h"
#include "platform/registry_script.h"
#include "platform/text_encoding.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vorn::platform;

namespace {

// Builds folders whose lookup answers only HOME, pointing inside the temporary directory; every
// other name gets nullopt.
SystemFolders sandbox(const TempDir &dir) {
    const std::string home = dir / "home";
    return SystemFolders(
        [home](const std::string &name) -> std::optional<std::string> {
            if (name == "HOME") return home;
            return std::nullopt;
        },
        false);
}

// Changes the kept value first, then adds many large values.
std::string largeScript() {
    // Kept is changed before the Bulk key is added, so an import that stopped part-way would show
    // up as a changed Kept.
    std::string script = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Software\\Vorn]\r\n\"Kept\"=\"new\"\r\n"
                         "[HKEY_LOCAL_MACHINE\\Software\\Vorn\\Bulk]\r\n";
    std::string hex;
    // Builds 1000 bytes written as "ab,ab,...": only the first entry has no leading comma, giving
    // 2999 characters.
    for (int i = 0; i < 1000; ++i)
        hex += i ? ",ab" : "ab";
    // 600 values of 1000 bytes each make about 600 KB of data, far more than the 64 KB of
    // headroom.
    for (int i = 0; i < 600; ++i)
        script += "\"v" + std::to_string(i) + "\"=hex:" + hex + "\r\n";
    return script;
}

// Returns the size of the largest regular file, not the sum, because RLIMIT_FSIZE caps each file
// on its own.
uint64_t storeBytes(const TempDir &dir) {
    uint64_t total = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.is_regular_file()) total = std::max<uint64_t>(total, entry.file_size());
    return total;
}

} // namespace

TEST(RegistryFaults, ImportCutShortByAFullDiskKeepsThePreviousStore) {
    TempDir dir;
    const std::u16string db = utf8ToUtf16(dir / "registry.db");
    {
        // The first store is closed at the end of this block, so Kept="old" is on disk before the
        // faulty import opens the store again.
        auto store = RegistryStore::open(db, sandbox(dir));
        ASSERT_TRUE(store);
        ASSERT_EQ(store->createKey(Hive::LocalMachine, u"Software\\Vorn"), RegStatus::Ok);
        ASSERT_EQ(store->setValue(Hive::LocalMachine, u"Software\\Vorn", u"Kept",
                                  RegValue::string(u"old")),
                  RegStatus::Ok);
    }
    {
        auto store = RegistryStore::open(db, sandbox(dir));
        ASSERT_TRUE(store);
        // The largest store file may grow by only 64 KB, so the bulk values cannot all fit.
        hardening::FileSizeLimit limit(storeBytes(dir) + 64 * 1024);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(importRegistryScript(*store, largeScript()).ok);
    }
    // Reopening after the limit has been lifted reads what was actually kept on disk.
    auto store = RegistryStore::open(db, sandbox(dir));
    ASSERT_TRUE(store);
    RegValue kept;
    ASSERT_EQ(store->queryValue(Hive::LocalMachine, u"Software\\Vorn", u"Kept", kept),
              RegStatus::Ok);
    EXPECT_EQ(kept.text(), u"old");
    // No part of the import survived: the Bulk key is absent as well.
    EXPECT_FALSE(store->keyExists(Hive::LocalMachine, u"Software\\Vorn\\Bulk"));
    // With room again the same script goes in whole.
    EXPECT_TRUE(importRegistryScript(*store, largeScript()).ok);
    // All 600 values arrive once there is room again.
    EXPECT_EQ(store->values(Hive::LocalMachine, u"Software\\Vorn\\Bulk").size(), 600u);
}
