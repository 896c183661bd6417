// Runs as transactions: one run at a time, a journal that can only undo its own run,
// uninstalls that are finished after a kill and can be run again after a failure.

#include "engine_fixture.h"
#include "install_journal.h"
#include "interrupted_run.h"
#include "journal_file.h"
#include "run_lock.h"
#include "tree_snapshot.h"
#include "uninstall_entry.h"
#include "uninstall_run.h"

#include <QDirIterator>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorn::setup;
using namespace vorn::setup::test;
using vorn::platform::Hive;
using vorn::platform::RegValue;

namespace {

class TransactionTest : public EngineTest {
protected:
    QString state, fonts;
    QString outside = sandbox.path("outside/");
    QStringList skip; // the state folder: log, lock and registry store

    void SetUp() override {
        EngineTest::SetUp();
        const auto folders = vorn::platform::SystemFolders::fromProcess();
        state = QString::fromStdU16String(folders.stateFolder());
        fonts = QString::fromStdU16String(folders.fontFolder());
        QDir().mkpath(state);
        skip << state.mid(sandbox.path().size());
        writeIni(kFullIni);
        writeText(payload + "bin/tool", "#!/bin/sh\necho tool\n");
        writeText(payload + "fonts/Vorn.ttc", "new font");
        writeText(payload + "vornsetting.tvo", minimalSettingsFile());
        makeDatabase(payload + "data/records.mdb", "records");
        writeText(fonts + "Vorn.ttc", "old font");
        writeText(outside + "passwd", "root:x:0:0");
        // The program that the installation copies as its uninstaller.
        env.uninstallerProgram = medium + "setup";
        writeText(env.uninstallerProgram, "#!/bin/sh\nexit 0\n");
    }

    UninstallResult uninstall(vorn::platform::RegistryStore *store, bool removeData,
                              const std::function<void(const QString &)> &report = {}) {
        UninstallRun run(env.folders, store, env.log);
        QString error;
        if (!run.locate(installPath, {}, {}, &error)) return {{}, {error}};
        return run.run(removeData, [&](const QString &line) {
            if (report) report(line);
        });
    }

    // An uninstall as the next run of setup makes it: with the store opened afresh
    // (the engine's is let go first); its lines go to *lines when given.
    UninstallResult uninstallAsANewRun(bool removeData, QStringList *lines = nullptr) {
        registry.reset();
        auto store = vorn::platform::RegistryStore::openDefault(env.folders);
        return uninstall(store.get(), removeData, [&](const QString &line) {
            if (lines) *lines << line;
        });
    }

    QStringList registryNow() {
        return registryLines(*vorn::platform::RegistryStore::openDefault(env.folders));
    }
};

} // namespace

// Journals that another user, a careless administrator or an attacker left in the
// state folder are moved aside untouched: nothing they name is removed or restored.
TEST_F(TransactionTest, JournalsNotOfOurOwnRunsAreRefusedAndTouchNothing) {
    const QString journal = installJournalPath(state);
    const QString run = "0123456789abcdef";
    const QString header = QString("vorn-journal 2 %1 install %2\n").arg(run, installPath);
    const QString keep = sandbox.tempFolder() + "vorn-kept-" + run + "/";
    struct Case {
        const char *name;
        QString text;
        mode_t mode;
        uid_t owner;  // 0: the test's own user
        bool refused; // moved aside; otherwise recovered within what the run owned
    };
    const Case cases[] = {
        {"world-writable", header + "create file " + installPath + "a.txt\n", 0666, 0, true},
        {"foreign owner", header + "create file " + installPath + "a.txt\n", 0600, 4242, true},
        {"no header", "create file " + outside + "passwd\n", 0600, 0, true},
        {"damaged line before the end",
         header + "create file\ncreate file " + installPath + "a.txt\n", 0600, 0, true},
        // Well formed, but naming what no installation in its folder could own: an
        // outside file to delete, and a restore from a foreign "kept copy".
        {"paths outside the run's areas",
         header + "create file " + outside + "passwd\n" + "keep-folder " + outside + "\n" +
             "replace file " + installPath + "a.txt " + outside + "passwd\n" + "kept " + outside +
             "passwd 10 " + QString(64, '0') + "\n" + "create file " + installPath +
             "../../outside/passwd\n",
         0600, 0, false},
        {"keep folder not named for the run",
         header + "keep-folder " + sandbox.tempFolder() + "vorn-kept-ffffffffffffffff/\n" +
             "replace file " + installPath + "a.txt " + sandbox.tempFolder() +
             "vorn-kept-ffffffffffffffff/1\n",
         0600, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != 0 && ::geteuid() != 0) continue; // only root can plant such a file
        writeText(installPath + "a.txt", "the user's");
        writeText(sandbox.tempFolder() + "vorn-kept-ffffffffffffffff/1", "foreign");
        QDir().mkpath(keep);
        writeText(journal, c.text.toUtf8());
        ASSERT_EQ(::chmod(journal.toUtf8().constData(), c.mode), 0);
        if (c.owner) {
            ASSERT_EQ(::chown(journal.toUtf8().constData(), c.owner, c.owner), 0);
        }
        const auto before = treeSnapshot(sandbox.path(), skip);

        const RecoveryResult result =
            recoverInterruptedRun(env.folders, InstallLog(state, {}), Language::English, nullptr);
        EXPECT_FALSE(QFile::exists(journal));
        EXPECT_EQ(readBytes(outside + "passwd"), "root:x:0:0");
        EXPECT_EQ(readBytes(installPath + "a.txt"), "the user's");
        EXPECT_EQ(readBytes(sandbox.tempFolder() + "vorn-kept-ffffffffffffffff/1"), "foreign");
        const QStringList aside =
            QDir(state).entryList({"install-journal.txt.refused-*"}, QDir::Files);
        if (c.refused) {
            EXPECT_TRUE(result.ok); // it is out of the way, and the run can go on
            EXPECT_EQ(aside.size(), 1);
            EXPECT_TRUE(result.message.contains(aside.value(0))) << result.message.toStdString();
            EXPECT_EQ(snapshotDifference(treeSnapshot(sandbox.path(), skip), before), "");
        } else {
            EXPECT_TRUE(aside.isEmpty());
        }
        for (const QString &name : aside)
            QFile::remove(state + name);
    }
}

// A second run waits for the first and gives up after its patience; the lock goes
// with the process that held it, however it ended.
TEST_F(TransactionTest, OneRunAtATime) {
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        RunLock lock;
        const bool held =
            lock.acquire(state, std::chrono::milliseconds(0), {}) == RunLock::Outcome::Held;
        char c = held ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1); // ends when the test closes its end or dies
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    long waitedFor = -1;
    RunLock second;
    EXPECT_EQ(second.acquire(state, std::chrono::milliseconds(300),
                             [&](long other) { waitedFor = other; }),
              RunLock::Outcome::Busy);
    EXPECT_EQ(waitedFor, long(holder));
    EXPECT_FALSE(second.held());
    // Asked to stop waiting, it stops at once even with endless patience.
    EXPECT_EQ(second.acquire(state, std::chrono::milliseconds(-1), {}, [] { return false; }),
              RunLock::Outcome::Busy);

    ::kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_EQ(second.acquire(state, std::chrono::milliseconds(0), {}), RunLock::Outcome::Held);
    for (const int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
}

// An uninstall killed part-way is finished by the next run of setup, and one that
// fails keeps its record, its uninstaller and its uninstall entry, so that it can be
// run again; either way the end is the same as that of an uninstall that went through.
TEST_F(TransactionTest, InterruptedUninstallsEndAsCompleteOnes) {
    const auto before = treeSnapshot(sandbox.path(), skip);
    const QStringList registryBefore = registryNow();
    for (const bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "killed" : "failed");
        ASSERT_TRUE(run().isEmpty());
        ASSERT_FALSE(engine->rolledBack());
        const QString uninstaller = installPath + "uninstall/setup";
        ASSERT_TRUE(QFile::exists(uninstaller));
        registry.reset();

        if (kill) {
            // Killed after the third thing it did.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                auto store = vorn::platform::RegistryStore::openDefault(env.folders);
                int done = 0;
                uninstall(store.get(), true, [&](const QString &) {
                    if (++done == 4) ::_exit(9);
                });
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_EQ(WEXITSTATUS(status), 9);
            ASSERT_TRUE(QFile::exists(installJournalPath(state)));
            EXPECT_TRUE(QFile::exists(uninstaller));
            auto store = vorn::platform::RegistryStore::openDefault(env.folders);
            const RecoveryResult recovered = recoverInterruptedRun(
                env.folders, InstallLog(state, {}), Language::English, store.get());
            EXPECT_TRUE(recovered.ok) << recovered.message.toStdString();
            EXPECT_FALSE(recovered.message.isEmpty());
        } else {
            // Without the registry the recorded keys cannot be undone: the run fails,
            // keeps what it needs to be run again, and leaves its journal, so that the
            // next run of setup retries it.
            const UninstallResult failed = uninstall(nullptr, true);
            EXPECT_FALSE(failed.ok());
            EXPECT_TRUE(QFile::exists(installJournalPath(state)));
            EXPECT_TRUE(QFile::exists(uninstaller));
            EXPECT_TRUE(QFile::exists(installPath + "uninstall/record.txt"));
            EXPECT_FALSE(QFile::exists(installPath + "bin/tool")); // the rest went
            RegValue entry;
            auto store = vorn::platform::RegistryStore::openDefault(env.folders);
            EXPECT_EQ(store->queryValue(Hive::LocalMachine,
                                        uninstallKeyFor("Orvane\\VornTest").toStdU16String(),
                                        u"UninstallString", entry),
                      vorn::platform::RegStatus::Ok);
            const RecoveryResult again = recoverInterruptedRun(env.folders, InstallLog(state, {}),
                                                               Language::English, store.get());
            EXPECT_TRUE(again.ok) << again.message.toStdString();
        }
        EXPECT_FALSE(QFile::exists(installJournalPath(state)));
        EXPECT_EQ(snapshotDifference(treeSnapshot(sandbox.path(), skip), before), "");
        EXPECT_EQ(registryNow().join("\n").toStdString(), registryBefore.join("\n").toStdString());
    }
}

// With --remove-data nothing of the product stays: also not the databases that the
// user kept at an upgrade, and the copies an upgrade kept of them never come back.
TEST_F(TransactionTest, RemovingTheDataRemovesKeptDatabasesToo) {
    makeDatabase(sandbox.path("users.mdb"), "user records");
    const auto before = treeSnapshot(sandbox.path(), skip);
    ASSERT_TRUE(run().isEmpty());
    fs::copy_file(sandbox.path("users.mdb").toStdString(),
                  (installPath + "data/records.mdb").toStdString(),
                  fs::copy_options::overwrite_existing);
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "kept");
        prompts.databaseAnswers = {DatabaseAnswer{replace, false}};
        ASSERT_TRUE(run().isEmpty());
    }
    QStringList lines;
    const UninstallResult result = uninstallAsANewRun(true, &lines);
    EXPECT_TRUE(result.ok()) << result.failures.join("\n").toStdString();
    EXPECT_TRUE(result.kept.isEmpty()) << result.kept.join("\n").toStdString();
    EXPECT_FALSE(lines.filter("restored").filter(".mdb").size()) << lines.join("\n").toStdString();
    EXPECT_EQ(snapshotDifference(treeSnapshot(sandbox.path(), skip), before), "");
}

// Data that an earlier uninstall kept (the user's choice then) is the product's all the
// same: a later installation over it keeps copies of it, and removing that one with its
// data puts none of them back.
TEST_F(TransactionTest, RemovingTheDataAfterAReinstallPutsNoEarlierDataBack) {
    ASSERT_TRUE(run().isEmpty());
    ASSERT_TRUE(uninstallAsANewRun(false).ok());
    ASSERT_TRUE(QFile::exists(installPath + "vornsetting.tvo")); // kept as the user's
    prompts.databaseAnswers = {DatabaseAnswer{true, false}};
    ASSERT_TRUE(run().isEmpty());
    QStringList lines;
    const UninstallResult result = uninstallAsANewRun(true, &lines);
    EXPECT_TRUE(result.ok()) << result.failures.join("\n").toStdString();
    EXPECT_TRUE(lines.filter("restored").filter(installPath).isEmpty())
        << lines.join("\n").toStdString();
    QStringList files;
    QDirIterator it(installPath, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    EXPECT_TRUE(files.isEmpty()) << files.join("\n").toStdString();
    EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty());
}
