// The space check before anything is written.

#include "cab_writer.h"
#include "disk_space.h"
#include "engine_fixture.h"
#include "install_journal.h"

using namespace vorn::setup;
using vorn::FreeSpace;
using namespace vorn::setup::test;

namespace {

constexpr uint64_t MB = 1024 * 1024;

// A cabinet set whose files declare the given sizes and carry no data: only the
// declared sizes are read.
cabwriter::CabSpec declaringSet(const std::vector<uint32_t> &sizes) {
    cabwriter::CabSpec spec;
    spec.folders[0].raw = true;
    spec.folders[0].rawBlocks.push_back({std::vector<uint8_t>(16, 0), 16});
    for (size_t i = 0; i < sizes.size(); ++i) {
        cabwriter::CabFileSpec file;
        file.name = "f" + std::to_string(i) + ".bin";
        file.sizeOverride = int64_t(sizes[i]);
        spec.files.push_back(file);
    }
    spec.cabinetName = [](size_t) { return std::string("Data.cab"); };
    return spec;
}

void writeSet(const cabwriter::CabSpec &spec, const QString &folder,
              const cabwriter::CabFaults &faults = {}) {
    cabwriter::writeCabinetFiles(spec, folder.toStdString(), faults);
}

} // namespace

TEST_F(EngineTest, NotEnoughSpaceIsRefusedBeforeAnythingIsWritten) {
    writeIni("[Product]\nDataFile=Data.cab\nfolder=VornTest\n");
    writeSet(declaringSet({10 * MB, 10 * MB}), medium);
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
    // The uninstaller is copied into the installation folder too: its size is
    // needed there (and on a shared file system), not in the unpack folder.
    writeText(sandbox.path("medium/setup"), QByteArray(int(5 * MB), 'x'));
    env.uninstallerProgram = sandbox.path("medium/setup");
    const Case withUninstaller[] = {
        {2, 21 * MB, 25 * MB, "in INSTALL: 26.0 MB needed, 25.0 MB available"},
        {1, 46 * MB, 46 * MB, "in INSTALL: 47.0 MB needed, 46.0 MB available"},
        {2, 21 * MB, 26 * MB, ""},
    };
    for (const Case &c : withUninstaller) {
        env.freeSpace = [&](const std::string &folder) -> std::optional<FreeSpace> {
            if (folder == sandbox.tempFolder().toStdString())
                return FreeSpace{c.tempDevice, c.tempFree};
            return FreeSpace{1, c.installFree};
        };
        const QString refusal = QString::fromUtf8(c.refusal).replace("INSTALL", installPath);
        const QString shortage = installSpaceShortage(env, installPath);
        if (refusal.isEmpty())
            EXPECT_TRUE(shortage.isEmpty()) << shortage.toStdString();
        else
            EXPECT_TRUE(shortage.contains(refusal)) << c.refusal << ": " << shortage.toStdString();
    }
    // A package whose declared sizes cannot be read is not refused here.
    EXPECT_FALSE(unpackedSizeOf(medium + "missing.cab"));
    EXPECT_EQ(unpackedSizeOf(medium + "Data.cab"), 20 * MB);
}

// The declared sizes of the whole set, each rounded up to 4 KB; a set that is not
// sound gives no size at all (the extraction then says what is wrong with it).
TEST(UnpackedSize, CountsTheWholeSetAndRefusesUnsoundSets) {
    Sandbox sandbox;
    // Stored files of 1, 4097, 0 and 5000 bytes over cabinets of at most 3000 bytes:
    // the last two files run on from one cabinet into the next.
    const auto storedSet = [] {
        cabwriter::CabSpec spec;
        for (uint32_t size : {1u, 4097u, 0u, 5000u})
            spec.files.push_back(
                {.name = "s" + std::to_string(size), .data = std::vector<uint8_t>(size, 'x')});
        spec.folders[0].blockSize = 1000;
        spec.maxCabinetSize = 3000;
        spec.cabinetName = [](size_t i) {
            return i == 0 ? std::string("Data.cab") : "Data" + std::to_string(i + 1) + ".cab";
        };
        return spec;
    };
    const uint64_t storedSize = 4096 + 8192 + 0 + 8192;
    struct Case {
        const char *name;
        cabwriter::CabSpec spec;
        cabwriter::CabFaults faults;
        std::optional<uint64_t> size;
    };
    cabwriter::CabSpec loop = declaringSet({1});
    loop.nextCabinet = "Data.cab";
    cabwriter::CabSpec outside = declaringSet({1});
    outside.nextCabinet = "../Data.cab";
    const Case cases[] = {
        {"declared sizes",
         declaringSet({1, 4097, 0, uint32_t(10 * MB)}),
         {},
         4096 + 8192 + 0 + 10 * MB},
        {"a set of cabinets", storedSet(), {}, storedSize},
        {"a set that comes round to its first cabinet", loop, {}, std::nullopt},
        {"a next cabinet outside the folder", outside, {}, std::nullopt},
        {"a cabinet of another set",
         storedSet(),
         {.setIdOf = 1, .wrongSetId = 0x9999},
         std::nullopt},
        {"a truncated header", declaringSet({1}), {.truncateTo = 40}, std::nullopt},
        {"not a cabinet", declaringSet({1}), {.signature = "MZ\0\0"}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = sandbox.path(QString::fromUtf8(c.name) + "/");
        QDir().mkpath(folder);
        writeSet(c.spec, folder, c.faults);
        if (c.spec.maxCabinetSize) {
            ASSERT_TRUE(QFile::exists(folder + "Data3.cab"));
        }
        EXPECT_EQ(unpackedSizeOf(folder + "Data.cab"), c.size);
    }
    EXPECT_FALSE(unpackedSizeOf(sandbox.path("missing.cab")));
}
