// The sample medium installed end to end by the real program in unattended mode:
// extraction library, registry editor, launchers, modules, databases and settings.

#include "sandbox.h"

#include "platform/registry.h"
#include "platform/system_folders.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>

using vorn::setup::test::Sandbox;
namespace fs = std::filesystem;

namespace {

struct SetupRun {
    int exitCode = -1;
    QString out, err;
};

int countRecords(const QString &path, const char *password) {
    sqlite3 *db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_key(db, password, int(std::strlen(password))) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM records", -1, &stmt, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

void addRecord(const QString &path) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_key(db, "plorva", 6);
    ASSERT_EQ(
        sqlite3_exec(db, "INSERT INTO records(specimen) VALUES('kept')", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

class SampleMediumTest : public ::testing::Test {
protected:
    Sandbox sandbox;
    QString medium = sandbox.path("medium/");
    QString target = sandbox.path("opt/VornTest/");

    void SetUp() override {
        if (!QFile::exists(VORN_SAMPLE_MEDIUM "/libvornFendra.so") ||
            !QFile::exists(VORN_SAMPLE_MEDIUM "/regedit"))
            GTEST_SKIP() << "the sample medium is not built with its extraction library";
        fs::copy(VORN_SAMPLE_MEDIUM, medium.toStdString(), fs::copy_options::recursive);
    }

    SetupRun runSetup(const QStringList &arguments) {
        QProcess process;
        process.start(medium + "setup", arguments);
        process.waitForFinished(60000);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
};

} // namespace

TEST_F(SampleMediumTest, UnattendedInstallPutsEverythingInPlace) {
    const SetupRun run = runSetup({"--unattended", "--dir", target, "--company", "ACME", "--email",
                                   "qa@acme.test", "--tel", "555-01", "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    for (const char *line : {"setup: Create Program LNK...", "setup: Register...",
                             "setup: Delete temp files...", "setup: installation complete"})
        EXPECT_TRUE(run.out.contains(line)) << line;

    const auto folders = vorn::platform::SystemFolders::fromProcess();
    const auto at = [](const std::u16string &folder) { return QString::fromStdU16String(folder); };
    EXPECT_TRUE(QFileInfo(target + "bin/change").isExecutable());
    EXPECT_TRUE(QFile::exists(at(folders.fontFolder()) + "VornSymbol.TTC"));
    EXPECT_TRUE(QFile::exists(at(folders.programMenuFolder()) +
                              "Orvane/VornTest/Specimen Calculator.desktop"));
    EXPECT_TRUE(QFile::exists(at(folders.desktopFolder()) + "VornTest Calculator.desktop"));
    EXPECT_TRUE(QFile::exists(at(folders.modulesFolder()) + "vornprobe.so"));
    EXPECT_TRUE(QFile::exists(at(folders.modulesFolder()) + "vornprobe.registered"));

    auto registry = vorn::platform::RegistryStore::openDefault(folders);
    ASSERT_TRUE(registry);
    vorn::platform::RegValue value;
    using vorn::platform::Hive;
    ASSERT_EQ(registry->queryValue(Hive::LocalMachine, u"SOFTWARE\\VornTest", u"", value),
              vorn::platform::RegStatus::Ok);
    EXPECT_EQ(value.text(), target.toStdU16String());
    ASSERT_EQ(registry->queryValue(Hive::LocalMachine, u"SOFTWARE\\VornTest", u"Vendor", value),
              vorn::platform::RegStatus::Ok);
    EXPECT_EQ(value.text(), u"Orvane Testing Instrument Co., Ltd.");

    EXPECT_EQ(countRecords(target + "data/records.mdb", "plorva"), 3);
    EXPECT_EQ(countRecords(target + "data/archive/2025.mdb", "plorva"), 2);
    EXPECT_FALSE(QFile::exists(medium + "db_n.mdb"));
    EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty());

    QFile settings(target + "vornsetting.tvo");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray bytes = settings.readAll();
    EXPECT_EQ(bytes.mid(8, 4), QByteArray("\x04\x00\x00\x00", 4)); // the user record appended
    EXPECT_TRUE(bytes.contains(QByteArray("ACME\0", 5)));
    EXPECT_TRUE(bytes.contains(QByteArray("555-01\0", 7)));
    // Version 102030405 at offset 52 of the product record (the second record).
    const int product = 12 + 4 + 23 + 4;
    EXPECT_EQ(bytes.mid(product + 52, 4), QByteArray("\x45\xDC\x14\x06", 4));
}

TEST_F(SampleMediumTest, ExistingDatabasesAreKeptOrReplacedAsAsked) {
    ASSERT_EQ(runSetup({"--unattended", "--dir", target}).exitCode, 0);
    addRecord(target + "data/records.mdb");
    const SetupRun keep = runSetup({"--unattended", "--dir", target, "--databases", "keep"});
    EXPECT_EQ(keep.exitCode, 0) << keep.err.toStdString();
    EXPECT_TRUE(keep.out.contains("Database file calibration.mdb already exist"));
    EXPECT_EQ(countRecords(target + "data/records.mdb", "plorva"), 4);
    const SetupRun replace = runSetup({"--unattended", "--dir", target, "--databases", "replace"});
    EXPECT_EQ(replace.exitCode, 0) << replace.err.toStdString();
    EXPECT_EQ(countRecords(target + "data/records.mdb", "plorva"), 3);
}

TEST_F(SampleMediumTest, BadCommandLinesAndBrokenMediaFail) {
    struct Case {
        QStringList arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{"--unattended"}, 2},
        {{"--unattended", "--dir", "x", "--lang", "fr"}, 2},
        {{"--unattended", "--dir", "x", "--databases", "maybe"}, 2},
        {{"--bogus"}, 2},
        {{"--help"}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runSetup(c.arguments).exitCode, c.exitCode)
            << c.arguments.join(' ').toStdString();

    // No display and no --unattended: a clear refusal rather than a crash.
    QProcess noDisplay;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    noDisplay.setProcessEnvironment(env);
    noDisplay.start(medium + "setup", {});
    ASSERT_TRUE(noDisplay.waitForFinished(30000));
    EXPECT_EQ(noDisplay.exitCode(), 2);
    EXPECT_TRUE(noDisplay.readAllStandardError().contains("--unattended"));

    // A medium with nothing to install: refused before anything is written.
    QFile ini(medium + "setup.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("\xFF\xFE[\0P\0r\0o\0d\0u\0c\0t\0]\0\r\0\n\0", 22);
    ini.close();
    SetupRun run = runSetup({"--unattended", "--dir", target});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("DataFile")) << run.err.toStdString();
    QFile::remove(medium + "setup.ini");
    run = runSetup({"--unattended", "--dir", target});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("setup.ini cannot be read")) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
}
