#pragma once
// The install run in a sandbox: a medium whose extraction copies a payload folder,
// so the engine's own steps are tested without the cabinet library, and helpers for
// the testing-record databases of the fixtures.

#include "install_engine.h"
#include "medium_builder.h"
#include "sandbox.h"
#include "scripted_prompts.h"
#include "test_files.h"

#include "platform/registry.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace vorn::setup::test {

namespace fs = std::filesystem;

class RecordingProgress : public InstallProgress {
public:
    QList<int> positions;
    QStringList statuses;
    int pauses = 0;
    void setProgress(int position) override { positions << position; }
    void setStatus(const QString &text) override { statuses << text; }
    void pause(int) override { ++pauses; }
};

// A database with one table holding `marker`, keyed with `password`.
inline void makeDatabase(const QString &path, const char *marker, const char *password = "plorva") {
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_key(db, password, int(std::strlen(password))), SQLITE_OK);
    const std::string sql =
        std::string("CREATE TABLE t(v TEXT); INSERT INTO t VALUES('") + marker + "');";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The marker of a database opened with `password`; empty when it cannot be read.
inline std::string readMarker(const QString &path, const char *password = "plorva") {
    sqlite3 *db = nullptr;
    std::string marker;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_key(db, password, int(std::strlen(password))) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT v FROM t", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            marker = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return marker;
}

// A product with launchers in the program menu and on the desktop, a publisher and a
// registry block that creates a key and changes a value of the current user's.
inline const char *kFullIni =
    "[English]\nName=Vorn Test\nProgramLnk=1\nProgramLnkFolder=Orvane\\Vorn\n"
    "P_LNK1=bin\\tool;Tool.lnk\nDesktopLnk=1\nD_LNK1=bin\\tool;Vorn Tool.lnk\n"
    "[Product]\nDataFile=Data.cab\nfolder=Orvane\\VornTest\nVersion=102030405\n"
    "Publisher=Orvane Testing Instrument Co., Ltd.\n"
    "[REGISTER]\nWindows Registry Editor Version 5.00\n\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\VornTest]\n\"Vendor\"=\"Orvane\"\n"
    "[HKEY_CURRENT_USER\\Software\\Shared]\n\"Mode\"=dword:00000002\n";

// The smallest settings file the settings step accepts: its product record only.
inline QByteArray minimalSettingsFile() {
    return QByteArray("\x02\x6F\x76\x74\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\xE8\x00", 16) +
           QByteArray(232, '\x11');
}

class EngineTest : public ::testing::Test {
protected:
    Sandbox sandbox;
    QString medium = sandbox.path("medium/");
    QString payload = sandbox.path("payload/");
    QString installPath = sandbox.path("install/VornTest/");
    SetupConfig config;
    std::unique_ptr<vorn::platform::RegistryStore> registry;
    InstallEnvironment env;
    ScriptedPrompts prompts;
    RecordingProgress progress;
    int extractorResult = 1;
    // Called once the payload is unpacked, before the engine goes on; none when empty.
    std::function<void()> afterExtraction;
    std::unique_ptr<InstallEngine> engine; // the last run's

    void SetUp() override {
        QDir().mkpath(medium);
        QDir().mkpath(payload);
        QDir::setCurrent(medium);
    }

    void writeIni(const std::string &utf8) {
        const std::string bytes = vorn::packager::utf16LeText(utf8, true);
        writeText(medium + "setup.ini", QByteArray(bytes.data(), qsizetype(bytes.size())));
    }

    // Reads the medium and sets up the environment of a run: the folders, the
    // registry store, the log and the extraction that copies the payload.
    void prepareRun() {
        config = readSetupConfig(medium, Language::English);
        env.config = &config;
        env.folders = vorn::platform::SystemFolders::fromProcess();
        registry = vorn::platform::RegistryStore::openDefault(env.folders);
        env.registry = registry.get();
        env.registryEditor = QStringLiteral(VORN_REGEDIT);
        env.log = InstallLog(QString::fromStdU16String(env.folders.stateFolder()), {});
        env.extractor = [this](const std::string &cabinet, const std::string &destination) {
            EXPECT_EQ(cabinet, config.dataFile.toStdString());
            fs::copy(payload.toStdString(), destination, fs::copy_options::recursive);
            if (afterExtraction) afterExtraction();
            return extractorResult;
        };
    }

    QStringList run(const UserDetails &details = {"ACME", "555", "qa@acme.test"}) {
        prepareRun();
        engine = std::make_unique<InstallEngine>(env, prompts, progress);
        return engine->run({installPath, details});
    }
};

} // namespace vorn::setup::test
