// A failed unpack or copy, or a killed run, leaves the system as it was before the run.

#include "engine_fixture.h"
#include "install_journal.h"
#include "interrupted_run.h"
#include "tree_snapshot.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace vorn::setup;
using namespace vorn::setup::test;

namespace {

// A file-size limit for this process, as a full disk would stop the copy. A limit
// that is lifted when reached is a disk that has room again once the write that
// filled it is given up.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes, bool liftedWhenReached = false) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        unlimited_ = old_;
        previous_ = std::signal(SIGXFSZ, liftedWhenReached ? lift : SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    static void lift(int) { ::setrlimit(RLIMIT_FSIZE, &unlimited_); }

    static inline rlimit unlimited_{};
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

class RollbackTest : public EngineTest {
protected:
    QString state;
    QStringList skip;
    std::unique_ptr<FileSizeLimit> limit;
    rlim_t limitBytes = 0; // set when the extraction has ended

    void SetUp() override {
        EngineTest::SetUp();
        state =
            QString::fromStdU16String(vorn::platform::SystemFolders::fromProcess().stateFolder());
        // The platform state folder (journal and log) is the run's own.
        QDir().mkpath(state);
        skip << state.mid(sandbox.path().size());
        writeIni("[Product]\nDataFile=Data.cab\nfolder=VornTest\n");
        writeText(payload + "a.txt", "new a");
        writeText(payload + "b.txt", "new b");
        writeText(payload + "c.bin", QByteArray(256 * 1024, 'c'));
        writeText(payload + "sub/d.txt", "new d");
        // An earlier product in the folder, whose files the run replaces.
        writeText(installPath + "a.txt", "old a");
        writeText(installPath + "keep.txt", "the user's");
    }

    QStringList runWithLimit() {
        afterExtraction = [this] {
            if (limitBytes) limit = std::make_unique<FileSizeLimit>(limitBytes);
        };
        const QStringList failures = run({});
        limit.reset();
        return failures;
    }

    // Runs the installation in a child process that is killed when the run shows the
    // status `dyingAt`, as a kill part-way leaves it.
    void runUntilKilledAt(const QString &dyingAt) {
        class DyingProgress : public RecordingProgress {
        public:
            explicit DyingProgress(const QString &at) : at_(at) {}
            void setStatus(const QString &text) override {
                if (text == at_) ::_exit(9);
            }

        private:
            QString at_;
        } dying(dyingAt);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            prepareRun();
            InstallEngine(env, prompts, dying).run({installPath, {}});
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(WEXITSTATUS(status), 9);
    }
};

} // namespace

TEST_F(RollbackTest, FailuresInTheCopyRestoreEverything) {
    struct Case {
        const char *name;
        std::function<void()> prepare;
        const char *reason;
    };
    const Case cases[] = {
        {"the third file's copy, on a full disk (file-size limit)",
         [this] { limitBytes = 64 * 1024; }, "c.bin failed"},
        {"a file that cannot be replaced (a folder in its place)",
         [this] { QDir().mkpath(installPath + "b.txt/inner"); }, "b.txt cannot be"},
        {"a database replacement, on a full disk",
         [this] {
             makeDatabase(installPath + "data/records.mdb", "old");
             makeDatabase(payload + "data/records.mdb", "new");
             // The new database is larger than the limit, the old one is not.
             sqlite3 *db = nullptr;
             sqlite3_open((payload + "data/records.mdb").toUtf8().constData(), &db);
             sqlite3_key(db, "plorva", 6);
             sqlite3_exec(db, "CREATE TABLE big(b BLOB); INSERT INTO big VALUES(zeroblob(300000));",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
             QFile::remove(payload + "c.bin");
             prompts.databaseAnswers = {{true, false}};
             limitBytes = 200 * 1024;
         },
         "replacing the database"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        limitBytes = 0;
        c.prepare();
        const auto before = treeSnapshot(sandbox.path(), skip);
        const QStringList failures = runWithLimit();
        ASSERT_TRUE(engine->rolledBack()) << failures.join("\n").toStdString();
        EXPECT_TRUE(engine->rollbackMessage().contains(c.reason))
            << engine->rollbackMessage().toStdString();
        EXPECT_EQ(snapshotDifference(treeSnapshot(sandbox.path(), skip), before), "");
        EXPECT_EQ(readBytes(installPath + "a.txt"), "old a");
        EXPECT_FALSE(QFile::exists(installJournalPath(state)));
        EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty());
        EXPECT_TRUE(readBytes(state + "install.log").contains("install: rolled back"));
        QDir(installPath + "b.txt").removeRecursively();
    }
}

TEST_F(RollbackTest, KilledRunIsRolledBackByTheNextOne) {
    const auto before = treeSnapshot(sandbox.path(), skip);
    // The run dies while the copy is under way.
    ASSERT_NO_FATAL_FAILURE(runUntilKilledAt("c.bin"));
    ASSERT_TRUE(QFile::exists(installJournalPath(state)));
    EXPECT_EQ(readBytes(installPath + "a.txt"), "new a"); // the run got that far

    const QString message =
        recoverInterruptedRun(env.folders, InstallLog(state, {}), Language::English, nullptr)
            .message;
    EXPECT_TRUE(message.contains("interrupted installation")) << message.toStdString();
    EXPECT_EQ(snapshotDifference(treeSnapshot(sandbox.path(), skip), before), "");
    EXPECT_FALSE(QFile::exists(installJournalPath(state)));
    EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty());
    // Nothing is left to do for the run after that.
    EXPECT_TRUE(
        recoverInterruptedRun(env.folders, {}, Language::English, nullptr).message.isEmpty());
}

TEST_F(RollbackTest, KilledRunAfterTheRegistryStepsRestoresTheStore) {
    using vorn::platform::Hive;
    using vorn::platform::RegValue;
    // The script makes a key, changes a value, deletes one, and deletes a key with a
    // sub-key; the run then adds the product key and the uninstall entry.
    writeIni("[Product]\nDataFile=Data.cab\nfolder=Orvane\\VornTest\n"
             "[REGISTER]\nWindows Registry Editor Version 5.00\n\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\VornTest]\n\"Vendor\"=\"Orvane\"\n"
             "[HKEY_CURRENT_USER\\Software\\Shared]\n\"Mode\"=dword:00000002\n\"Old\"=-\n"
             "[-HKEY_CURRENT_USER\\Software\\Stale]\n");
    {
        auto store = vorn::platform::RegistryStore::openDefault(env.folders);
        store->createKey(Hive::CurrentUser, u"Software\\Shared");
        store->setValue(Hive::CurrentUser, u"Software\\Shared", u"Mode", RegValue::dword(1));
        store->setValue(Hive::CurrentUser, u"Software\\Shared", u"Old", RegValue::string(u"x"));
        store->createKey(Hive::CurrentUser, u"Software\\Stale\\Empty");
        store->setValue(Hive::CurrentUser, u"Software\\Stale", u"", RegValue::qword(7));
    }
    const auto before = treeSnapshot(sandbox.path(), skip);
    const QStringList registryBefore =
        registryLines(*vorn::platform::RegistryStore::openDefault(env.folders));

    // The run dies once the registry is changed.
    ASSERT_NO_FATAL_FAILURE(runUntilKilledAt("Delete temp files..."));
    registry = vorn::platform::RegistryStore::openDefault(env.folders);
    RegValue mode;
    ASSERT_EQ(registry->queryValue(Hive::CurrentUser, u"Software\\Shared", u"Mode", mode),
              vorn::platform::RegStatus::Ok);
    ASSERT_EQ(mode, RegValue::dword(2)); // the run got that far

    const QString message =
        recoverInterruptedRun(env.folders, InstallLog(state, {}), Language::English, registry.get())
            .message;
    EXPECT_EQ(message.toStdString(), "An interrupted installation was found and rolled back.");
    EXPECT_EQ(registryLines(*registry).join("\n").toStdString(),
              registryBefore.join("\n").toStdString());
    EXPECT_EQ(snapshotDifference(treeSnapshot(sandbox.path(), skip), before), "");
    EXPECT_FALSE(QFile::exists(installJournalPath(state)));
}

// A disk that fills up after the clean-up, when only the last notes of the run are
// left to write (the journal's and the record), fails the run like the copy does: a
// first installation goes, an upgraded one comes back whole.
TEST_F(RollbackTest, DiskFullAtTheLastStepsRollsTheRunBack) {
    const std::string product = "[Product]\nDataFile=Data.cab\nfolder=Orvane\\VornTest\n"
                                "Version=1\n";
    const std::string registryScript =
        "[REGISTER]\nWindows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Shared]\n\"Mode\"=dword:00000002\n";
    // The first installation registers a module, whose registration goes again.
    writeIni(product + "RegModule=1\nModule1=vornprobe.so\n" + registryScript);
    fs::copy_file(VORN_PROBE_MODULE, (payload + "vornprobe.so").toStdString());
    class FillingProgress : public RecordingProgress {
    public:
        std::function<void()> beforeCleanUp;
        void setStatus(const QString &text) override {
            if (text == "Delete temp files...") beforeCleanUp();
        }
    } filling;
    filling.beforeCleanUp = [this] { limit = std::make_unique<FileSizeLimit>(1024, true); };
    const auto shipManyFiles = [this] {
        for (int i = 0; i < 80; ++i)
            writeText(payload + QString("many/a-file-with-a-rather-long-name-%1.txt").arg(i), "m");
    };
    for (const bool upgrade : {false, true}) {
        SCOPED_TRACE(upgrade ? "an upgrade" : "a first installation");
        if (upgrade) {
            writeIni(product + registryScript);
            fs::remove_all((payload + "many").toStdString());
            QFile::remove(payload + "vornprobe.so");
            run({});
            ASSERT_FALSE(engine->rolledBack()) << engine->rollbackMessage().toStdString();
            ASSERT_TRUE(QFile::exists(recordPathIn(installPath)));
            QFile::remove(payload + "b.txt"); // dropped by the new version
            writeText(payload + "a.txt", "v2 a");
        }
        shipManyFiles();
        const auto before = treeSnapshot(sandbox.path(), skip);
        const QStringList registryBefore =
            registryLines(*vorn::platform::RegistryStore::openDefault(env.folders));
        // The log grows with every run and would meet the limit before the record.
        QFile::remove(state + "install.log");

        prepareRun();
        engine = std::make_unique<InstallEngine>(env, prompts, filling);
        const QStringList failures = engine->run({installPath, {}});
        limit.reset();
        ASSERT_TRUE(engine->rolledBack()) << failures.join("\n").toStdString();
        EXPECT_TRUE(engine->rollbackMessage().contains("cannot be written"))
            << engine->rollbackMessage().toStdString();
        EXPECT_EQ(snapshotDifference(treeSnapshot(sandbox.path(), skip), before), "");
        EXPECT_EQ(registryLines(*registry).join("\n").toStdString(),
                  registryBefore.join("\n").toStdString());
        EXPECT_FALSE(QFile::exists(installJournalPath(state)));
    }
}
