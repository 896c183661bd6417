// The space check before anything is written.

#include "disk_space.h"
#include "engine_fixture.h"
#include "install_journal.h"

using namespace vorn::setup;
using vorn::FreeSpace;
using namespace vorn::setup::test;

namespace {

// A cabinet header that declares two files of `size` bytes each (no data: only the
// declared sizes are read).
QByteArray declaringCabinet(uint32_t size) {
    QByteArray cab(36, '\0');
    cab.replace(0, 4, "MSCF");
    const auto put32 = [&cab](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            cab[at + i] = char(v >> (8 * i));
    };
    put32(16, 36 + 8); // first file entry after one folder entry
    cab[26] = 1;       // one folder
    cab[28] = 2;       // two files
    cab += QByteArray(8, '\0');
    for (const char *name : {"a.bin", "b.bin"}) {
        QByteArray entry(16, '\0');
        for (int i = 0; i < 4; ++i)
            entry[i] = char(size >> (8 * i));
        cab += entry + name + '\0';
    }
    return cab;
}

} // namespace

TEST_F(EngineTest, NotEnoughSpaceIsRefusedBeforeAnythingIsWritten) {
    constexpr uint64_t MB = 1024 * 1024;
    writeIni("[Product]\nDataFile=Data.cab\nfolder=VornTest\n");
    writeText(medium + "Data.cab", declaringCabinet(10 * MB));
    writeText(payload + "a.bin", "a");
    struct Case {
        uint64_t tempDevice, tempFree, installFree;
        const char *refusal; // empty: installed
    };
    // Need: 2 × 10 MB + 1 MB slack = 21 MB per folder, 42 MB on one file system.
    const Case cases[] = {
        {1, 41 * MB, 41 * MB, "in INSTALL: 42.0 MB needed, 41.0 MB available"},
        {1, 42 * MB, 42 * MB, ""},
        {2, 20 * MB, 99 * MB, "in TEMP: 21.0 MB needed, 20.0 MB available"},
        {2, 99 * MB, 20 * MB, "in INSTALL: 21.0 MB needed, 20.0 MB available"},
        {2, 21 * MB, 21 * MB, ""},
    };
    for (const Case &c : cases) {
        QDir(sandbox.path("install")).removeRecursively();
        env.freeSpace = [&](const std::string &folder) -> std::optional<FreeSpace> {
            if (folder == sandbox.tempFolder().toStdString())
                return FreeSpace{c.tempDevice, c.tempFree};
            return FreeSpace{1, c.installFree};
        };
        run();
        QString refusal = QString::fromUtf8(c.refusal);
        refusal.replace("INSTALL", installPath).replace("TEMP", sandbox.tempFolder());
        if (refusal.isEmpty()) {
            EXPECT_FALSE(engine->rolledBack()) << engine->rollbackMessage().toStdString();
            EXPECT_TRUE(QFile::exists(installPath + "a.bin"));
            continue;
        }
        EXPECT_TRUE(engine->rollbackMessage().contains("not enough disk space " + refusal))
            << engine->rollbackMessage().toStdString();
        EXPECT_FALSE(QFileInfo::exists(sandbox.path("install")));
        EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty());
        EXPECT_FALSE(QFile::exists(
            installJournalPath(QString::fromStdU16String(env.folders.stateFolder()))));
    }
    // A package whose declared sizes cannot be read is not refused here.
    EXPECT_FALSE(unpackedSizeOf(medium + "missing.cab"));
    EXPECT_EQ(unpackedSizeOf(medium + "Data.cab"), 20 * MB);
}
