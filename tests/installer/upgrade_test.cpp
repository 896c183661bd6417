// An installation over an earlier one: files the new version no longer ships go,
// the user's changes stay, and the new record replaces the old one.

#include "engine_fixture.h"
#include "install_record.h"
#include "interrupted_run.h"

#include <sys/wait.h>

using namespace vorn::setup;
using namespace vorn::setup::test;

TEST_F(EngineTest, UpgradeRemovesDroppedFilesAndKeepsChangedOnes) {
    writeIni("[Product]\nDataFile=Data.cab\nfolder=VornTest\nVersion=1\n");
    writeText(payload + "bin/tool", "v1 tool");
    writeText(payload + "old.txt", "dropped in v2");
    writeText(payload + "notes.txt", "edited by the user");
    run();
    ASSERT_FALSE(engine->rolledBack());
    writeText(installPath + "notes.txt", "the user's own notes");

    // Clears the payload so version 2 ships only what is written after this.
    fs::remove_all(payload.toStdString());
    writeIni("[Product]\nDataFile=Data.cab\nfolder=VornTest\nVersion=2\n");
    writeText(payload + "bin/tool", "v2 tool");
    run();
    ASSERT_FALSE(engine->rolledBack()) << engine->rollbackMessage().toStdString();
    EXPECT_EQ(readBytes(installPath + "bin/tool"), "v2 tool");
    EXPECT_FALSE(QFile::exists(installPath + "old.txt"));
    EXPECT_EQ(readBytes(installPath + "notes.txt"), "the user's own notes");
    const auto record = readRecord(recordPathIn(installPath), nullptr);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->version, 2u);
    EXPECT_TRUE(record->file(installPath + "bin/tool"));
    EXPECT_FALSE(record->file(installPath + "old.txt"));
    // notes.txt stays on disk, but the new record does not own it.
    EXPECT_FALSE(record->file(installPath + "notes.txt"));
    EXPECT_TRUE(record->replaced.isEmpty()); // its own files are not foreign ones
    // The install parent folder made by the first installation is still recorded after the
    // upgrade.
    EXPECT_TRUE(record->folders.contains(sandbox.path("install/")));
    // No kept copy is left after a successful upgrade.
    EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty());
}

TEST_F(EngineTest, FailedUpgradeRestoresTheEarlierInstallation) {
    writeIni("[Product]\nDataFile=Data.cab\nfolder=VornTest\nVersion=1\n");
    writeText(payload + "a.txt", "v1 a");
    writeText(payload + "b.txt", "v1 b");
    run();
    ASSERT_FALSE(engine->rolledBack());
    // The version 1 record, compared byte for byte after the failed upgrade.
    const QByteArray record = readBytes(recordPathIn(installPath));

    writeText(payload + "a.txt", "v2 a");
    writeText(payload + "b.txt", "v2 b");
    // A non-empty folder where c.txt must go makes that write fail after a.txt and b.txt were
    // already replaced, so the rollback must bring both back.
    QDir().mkpath(installPath + "c.txt/in the way"); // the third file cannot be written
    writeText(payload + "c.txt", "v2 c");
    run();
    ASSERT_TRUE(engine->rolledBack());
    EXPECT_EQ(readBytes(installPath + "a.txt"), "v1 a");
    EXPECT_EQ(readBytes(installPath + "b.txt"), "v1 b");
    EXPECT_EQ(readBytes(recordPathIn(installPath)), record);
}

TEST_F(EngineTest, UpgradeUnregistersDroppedModulesUnlessChanged) {
    const QString modules =
        QString::fromStdU16String(vorn::platform::SystemFolders::fromProcess().modulesFolder());
    // Version 1 shipping the given modules (their names and built files), installed,
    // and version 2 without them made ready.
    using Shipped = std::vector<std::pair<std::string, const char *>>;
    // Clears the installation and payload, installs version 1 with RegModule set to the count and
    // one ModuleN line each (two modules give RegModule=2, Module1, Module2), then removes the
    // modules from the payload and writes a version 2 ini without them.
    const auto installDroppingLater = [&](const Shipped &shipped) {
        fs::remove_all(installPath.toStdString());
        fs::remove_all(payload.toStdString());
        QDir().mkpath(payload);
        writeText(payload + "a.txt", "v1 a");
        std::string ini = "[Product]\nDataFile=Data.cab\nfolder=VornTest\nVersion=1\nRegModule=" +
                          std::to_string(shipped.size()) + "\n";
        for (size_t i = 0; i < shipped.size(); ++i) {
            ini += "Module" + std::to_string(i + 1) + "=" + shipped[i].first + "\n";
            fs::copy_file(shipped[i].second, payload.toStdString() + shipped[i].first);
        }
        writeIni(ini);
        run();
        for (const auto &module : shipped)
            fs::remove(payload.toStdString() + module.first);
        writeIni("[Product]\nDataFile=Data.cab\nfolder=VornTest\nVersion=2\n");
    };
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed since its installation" : "as installed");
        installDroppingLater({{"vornprobe.so", VORN_PROBE_MODULE}});
        ASSERT_FALSE(engine->rolledBack());
        // The .registered file in the modules folder marks the module as registered.
        ASSERT_TRUE(QFile::exists(modules + "vornprobe.registered"));
        // Appending bytes makes the module differ from its recorded digest, so the upgrade must
        // leave the file and its registration.
        if (changed) {
            QFile module(modules + "vornprobe.so");
            ASSERT_TRUE(module.open(QIODevice::Append));
            module.write("patched");
        }

        run();
        ASSERT_FALSE(engine->rolledBack()) << engine->rollbackMessage().toStdString();
        EXPECT_EQ(QFile::exists(modules + "vornprobe.so"), changed);
        EXPECT_EQ(QFile::exists(modules + "vornprobe.registered"), changed);
        const auto record = readRecord(recordPathIn(installPath), nullptr);
        ASSERT_TRUE(record);
        EXPECT_FALSE(record->file(modules + "vornprobe.so"));
        // Clears both so the next pass starts without the module.
        QFile::remove(modules + "vornprobe.so");
        QFile::remove(modules + "vornprobe.registered");
    }

    // An upgrade killed after it unregistered and removed a dropped module (the
    // second dropped module ends the process in its DllUnregisterServer): the next
    // run's rollback brings the copy back and registers it again.
    installDroppingLater({{"vornprobe.so", VORN_PROBE_MODULE}, {"zdying.so", VORN_DYING_MODULE}});
    ASSERT_FALSE(engine->rolledBack());
    ASSERT_TRUE(QFile::exists(modules + "vornprobe.registered"));
    const QByteArray record = readBytes(recordPathIn(installPath));
    // The upgrade runs in a child process because the dying module ends the process; the parent
    // survives to check the aftermath.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        run();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Status 9 from the dying module, not the child's own _exit(0), shows the run ended during the
    // second unregistration, after the first module was already removed.
    ASSERT_EQ(WEXITSTATUS(status), 9);
    ASSERT_FALSE(QFile::exists(modules + "vornprobe.so"));
    ASSERT_FALSE(QFile::exists(modules + "vornprobe.registered"));

    // The parent's recovery finds the journal the killed run left and rolls it back.
    const QString message =
        recoverInterruptedRun(env.folders, env.log, Language::English, registry.get()).message;
    EXPECT_EQ(message.toStdString(), "An interrupted installation was found and rolled back.");
    EXPECT_TRUE(QFile::exists(modules + "vornprobe.so"));
    EXPECT_TRUE(QFile::exists(modules + "vornprobe.registered"));
    EXPECT_TRUE(QFile::exists(modules + "zdying.so"));
    // The rollback also restores the version 1 record byte for byte.
    EXPECT_EQ(readBytes(recordPathIn(installPath)), record);
}
