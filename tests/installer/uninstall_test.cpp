// Uninstall after an install run: what it removes, restores and keeps, and the
// records it refuses to act on.

#include "engine_fixture.h"
#include "file_digest.h"
#include "install_record.h"
#include "tree_snapshot.h"
#include "uninstall_run.h"
#include "uninstall_session.h"

using namespace vorn::setup;
using namespace vorn::setup::test;
using vorn::platform::Hive;
using vorn::platform::RegValue;

namespace {

// Fixture for install-then-uninstall runs: SetUp builds a payload and a prior system state (an old
// font, a file outside any installation, a registry value), and uninstall() locates the fixture's
// installation and runs one uninstall over it.
class UninstallTest : public EngineTest {
protected:
    // A folder beyond every place an installation owns; its passwd file is the target that
    // tampered records aim at, and it must stay byte-for-byte unchanged.
    QString outside = sandbox.path("outside/");
    // Filled in SetUp from the process's system folders and used as prefixes, joined directly to
    // file names.
    QString fonts, state;
    // Every line the last uninstall() reported; cleared at the start of each call, so it only ever
    // holds one run's output.
    QStringList lines;
    // The sandbox's own paths that an install may change: the platform state (log,
    // registry store, whose content is compared separately).
    QStringList skip;

    // The base SetUp must come first: sandbox, payload and writeIni depend on it.
    void SetUp() override {
        EngineTest::SetUp();
        const auto folders = vorn::platform::SystemFolders::fromProcess();
        fonts = QString::fromStdU16String(folders.fontFolder());
        state = QString::fromStdU16String(folders.stateFolder());
        // The state folder made relative to the sandbox by dropping the sandbox prefix, because
        // treeSnapshot matches skip entries with startsWith against relative paths: for sandbox
        // path P and state P + "state/", skip gets "state/".
        skip << state.mid(sandbox.path().size());
        writeIni(kFullIni);
        writeText(payload + "bin/tool", "#!/bin/sh\necho tool\n");
        writeText(payload + "doc/readme.txt", "hello");
        writeText(payload + "fonts/Vorn.ttc", "new font");
        writeText(payload + "vornsetting.tvo", minimalSettingsFile());
        makeDatabase(payload + "data/records.mdb", "records");
        // Already on the system: a font of the same name and a value the script changes.
        writeText(fonts + "Vorn.ttc", "old font");
        writeText(outside + "passwd", "root:x:0:0");
        // The key is made before any install, so the registry comparisons expect it and its Mode
        // value to survive the uninstall.
        auto store = vorn::platform::RegistryStore::openDefault(folders);
        ASSERT_EQ(store->createKey(Hive::CurrentUser, u"Software\\Shared"),
                  vorn::platform::RegStatus::Ok);
        store->setValue(Hive::CurrentUser, u"Software\\Shared", u"Mode", RegValue::dword(1));
    }

    // An empty dir means the fixture's installPath. A locate error becomes the result's only
    // failure, so callers check failures the same way whether locate or run failed.
    UninstallResult uninstall(bool removeData, const QString &dir = {}) {
        lines.clear();
        UninstallRun run(env.folders, registry.get(), env.log);
        QString error;
        if (!run.locate(dir.isEmpty() ? installPath : dir, {}, {}, &error)) {
            lines << error;
            return {{}, {error}};
        }
        // One run on its own: a failed one lets its journal go instead of leaving it
        // for the next run of setup to retry (that is the transaction tests' part).
        return run.run(
            removeData, [this](const QString &line) { lines << line; }, false);
    }

    // Covers the two things tampered records aim at: the outside file's bytes and the sandbox's
    // home folder.
    void expectOutsideIntact() {
        EXPECT_EQ(readBytes(outside + "passwd"), "root:x:0:0");
        EXPECT_TRUE(QFileInfo(sandbox.path("home")).isDir());
    }
};

} // namespace

// Each case installs, uninstalls, and then compares the whole sandbox snapshot and every registry
// line with what they were before the install.
TEST_F(UninstallTest, InstallThenUninstallLeavesTheSandboxAsItWas) {
    struct Case {
        bool removeData;
        // Paths relative to the sandbox; folders carry a trailing "/".
        QStringList left; // what stays beyond the sandbox as it was
    };
    const Case cases[] = {
        {false,
         {"install/", "install/VornTest/", "install/VornTest/data/",
          "install/VornTest/data/records.mdb", "install/VornTest/vornsetting.tvo"}},
        {true, {}},
    };
    // Each case starts from what the previous one left, which is why the install folder is removed
    // at the end of the loop.
    for (const Case &c : cases) {
        // Taken before run(), so anything the install or the uninstall adds shows up as a key
        // missing here.
        const auto before = treeSnapshot(sandbox.path(), skip);
        auto store = vorn::platform::RegistryStore::openDefault(env.folders);
        const QStringList registryBefore = registryLines(*store);
        // No failure of the install may mention the uninstall.
        ASSERT_TRUE(run().filter("uninstall").isEmpty());
        ASSERT_FALSE(engine->rolledBack());
        EXPECT_EQ(readBytes(fonts + "Vorn.ttc"), "new font");

        const UninstallResult result = uninstall(c.removeData);
        EXPECT_TRUE(result.ok()) << result.failures.join("\n").toStdString();
        EXPECT_TRUE(lines.contains("restored " + fonts + "Vorn.ttc"))
            << lines.join("\n").toStdString();
        EXPECT_EQ(readBytes(fonts + "Vorn.ttc"), "old font");
        auto after = treeSnapshot(sandbox.path(), skip);
        QStringList left;
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (!before.contains(it.key()))
                left << it.key() + (it.value().startsWith("4") ? "/" : "");
        left.sort();
        EXPECT_EQ(left.join("\n").toStdString(), c.left.join("\n").toStdString());
        // Every entry present before must match in kind, permission bits and content digest, not
        // only still exist.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(after.value(it.key()).toStdString(), it.value().toStdString())
                << it.key().toStdString();
        // Read after the uninstall and compared with the lines taken before the install, so keys
        // and values the script added must be gone and changed ones back.
        EXPECT_EQ(registryLines(*registry).join("\n").toStdString(),
                  registryBefore.join("\n").toStdString());
        // The two files of user data, and the three folders that hold them.
        EXPECT_EQ(result.kept.size(), c.removeData ? 0 : 5) << result.kept.join("\n").toStdString();
        // Everything was logged, and a second uninstall finds nothing to do.
        EXPECT_TRUE(readBytes(state + "install.log").contains("uninstall: uninstall complete"));
        // The helper clears lines first, so the output printed on failure is only this second
        // run's.
        const UninstallResult again = uninstall(c.removeData);
        EXPECT_FALSE(again.ok());
        EXPECT_TRUE(again.failures.value(0).contains("no install record"))
            << lines.join("\n").toStdString();
        // The kept user data would otherwise be part of the next case's before snapshot.
        QDir(sandbox.path("install")).removeRecursively();
    }
}

// A fresh account has no desktop folder yet: the installation makes the one the XDG
// settings name, records it, and the uninstall removes it again.
TEST_F(UninstallTest, MissingDesktopFolderIsMadeAndRemovedAgain) {
    const QString home = sandbox.path("home/");
    struct Case {
        const char *userDirsLine; // null: XDG_DESKTOP_DIR names home/Desktop
        QString desktop;
        QString firstMade; // the top folder the installation has to make
    };
    // The second case names a nested folder under a parent that does not exist either, so two
    // folders must be made; firstMade is the outermost one.
    const Case cases[] = {
        {nullptr, home + "Desktop/", home + "Desktop/"},
        {"XDG_DESKTOP_DIR=\"$HOME/Arbeitsfläche/Neu\"\n", home + "Arbeitsfläche/Neu/",
         home + "Arbeitsfläche/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.desktop.toStdString());
        // The desktop folder must be missing before the install in both cases.
        QDir(home + "Desktop").removeRecursively();
        if (c.userDirsLine) {
            ::unsetenv("XDG_DESKTOP_DIR");
            writeText(home + ".config/user-dirs.dirs",
                      QByteArray("# written by xdg-user-dirs-update\n") + c.userDirsLine);
        }
        const auto before = treeSnapshot(sandbox.path(), skip);
        const QStringList failures = run();
        EXPECT_TRUE(failures.filter("Desktop").isEmpty()) << failures.join("\n").toStdString();
        EXPECT_TRUE(QFile::exists(c.desktop + "Vorn Tool.desktop"));
        const auto record = readRecord(recordPathIn(installPath), nullptr);
        ASSERT_TRUE(record);
        // Without the outermost made folder in the record, the uninstall would leave
        // Arbeitsfläche/ behind.
        EXPECT_TRUE(record->folders.contains(c.firstMade));
        EXPECT_TRUE(record->folders.contains(c.desktop));

        const UninstallResult result = uninstall(true);
        EXPECT_TRUE(result.ok()) << result.failures.join("\n").toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.firstMade));
        const auto after = treeSnapshot(sandbox.path(), skip);
        // Only the paths are compared: no entry may be added or left over by the round trip.
        EXPECT_EQ(QStringList(after.keys()).join("\n").toStdString(),
                  QStringList(before.keys()).join("\n").toStdString());
    }
}

// A replaced file whose folder was deleted since the installation comes back into
// the folder made again, but only inside the installation's places and never through
// a link; where it cannot, the failure says why and the kept copy stays.
TEST_F(UninstallTest, ReplacedFileComesBackIntoItsDeletedFolder) {
    // Its folders are written before the install, so the installed copy replaces a file the
    // installation does not own.
    const QString config = installPath + "conf/deep/site.cfg";
    struct Case {
        const char *name;
        std::function<void()> damage;
        const char *failure; // null: everything is restored
    };
    const Case cases[] = {
        {"its folders deleted", [&] { QDir(installPath + "conf").removeRecursively(); }, nullptr},
        {"a link to elsewhere in place of its deleted folder",
         [&] {
             QDir(installPath + "conf").removeRecursively();
             // conf now leads to the outside folder, so restoring into conf/deep would write into
             // outside/deep, which is checked to stay absent.
             QFile::link(outside, installPath + "conf");
         },
         "a symbolic link lies on its way"},
        {"the font folder itself deleted", [&] { QDir(fonts).removeRecursively(); },
         "is missing and could not be made again"},
    };
    // Every case writes the old config, the new payload and the old font again, since the previous
    // case's uninstall and clean-up removed or changed them.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier configuration, in folders the installation did not make.
        writeText(config, "old cfg");
        writeText(payload + "conf/deep/site.cfg", "new cfg");
        writeText(fonts + "Vorn.ttc", "old font");
        ASSERT_TRUE(run().filter("uninstall").isEmpty());
        const auto record = readRecord(recordPathIn(installPath), nullptr);
        ASSERT_TRUE(record);
        // The config and the font.
        ASSERT_EQ(record->replaced.size(), 2);
        c.damage();

        const UninstallResult result = uninstall(true);
        expectOutsideIntact();
        EXPECT_FALSE(QFileInfo::exists(outside + "deep"));
        if (!c.failure) {
            EXPECT_TRUE(result.ok()) << result.failures.join("\n").toStdString();
            EXPECT_EQ(readBytes(config), "old cfg");
            EXPECT_EQ(readBytes(fonts + "Vorn.ttc"), "old font");
            // Each kept copy is used up when it is restored, so the temporary folder ends empty.
            EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty());
        } else {
            EXPECT_FALSE(result.ok());
            EXPECT_TRUE(result.failures.join("\n").contains(c.failure))
                << result.failures.join("\n").toStdString();
            EXPECT_FALSE(QDir(sandbox.tempFolder()).isEmpty()); // the kept copy stays
        }
        // Clears what a case may leave: the link, the install folder and kept copies; the
        // temporary folder is made again, empty, for the next case's emptiness checks.
        QFile::remove(installPath + "conf");
        QDir(sandbox.path("install")).removeRecursively();
        QDir(sandbox.tempFolder()).removeRecursively();
        QDir().mkpath(sandbox.tempFolder());
    }
}

TEST_F(UninstallTest, TamperedRecordsCannotReachAnythingTheyDoNotOwn) {
    // Builds "size sha256" from the file on disk, so a record line naming the outside file matches
    // its real digest and any refusal comes from its place, not a digest mismatch.
    const auto digestText = [](const QString &path) {
        const auto digest = digestOf(path);
        return QString::number(digest->size) + ' ' + digest->sha256;
    };
    struct Case {
        const char *name;
        QString addition; // lines added to the record
        std::function<void()> prepare;
        QString refused; // empty: nothing is refused and the uninstall completes
    };
    const QString home = sandbox.path("home");
    const Case cases[] = {
        {"a file outside the installation, digest and all",
         "file " + digestText(outside + "passwd") + ' ' + outside + "passwd\n",
         {},
         "refused"},
        {"/etc/passwd", "file 1 " + QString(64, 'a') + " /etc/passwd\n", {}, "refused /etc/passwd"},
        {"a path climbing out of the installation",
         "file " + digestText(outside + "passwd") + ' ' + installPath + "../../outside/passwd\n",
         {},
         "not a plain absolute file path"},
        {"the home folder and the root", "folder " + home + "/\nfolder /\n", {}, "never removed"},
        {"a font outside the font folder",
         "font " + digestText(outside + "passwd") + ' ' + outside + "passwd\n",
         {},
         "refused"},
        {"a kept copy from outside the temporary folder",
         "replaced " + installPath + "doc/readme.txt " + outside + "passwd\n",
         {},
         "not a copy kept by an installation"},
        {"a link planted on the way", "",
         [&] {
             QDir(installPath + "doc").removeRecursively();
             writeText(outside + "doc/readme.txt", "hello");
             ASSERT_EQ(::symlink((outside + "doc").toUtf8().constData(),
                                 (installPath + "doc").toUtf8().constData()),
                       0);
         },
         "a symbolic link lies on its way"},
        {"a recorded sub-folder deleted before the uninstall",
         "",
         [&] { QDir(installPath + "doc").removeRecursively(); },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh install for each case, since the previous case's uninstall or clean-up removed
        // it.
        ASSERT_TRUE(run().filter("uninstall").isEmpty());
        if (c.prepare) c.prepare();
        QFile record(recordPathIn(installPath));
        // Append puts the added lines after the genuine record's; an empty addition leaves the
        // record as written.
        ASSERT_TRUE(record.open(QIODevice::Append));
        record.write(c.addition.toUtf8());
        record.close();
        const UninstallResult result = uninstall(true);
        EXPECT_EQ(result.ok(), c.refused.isEmpty()) << result.failures.join("\n").toStdString();
        // With an empty refused text, filter("") keeps every line and proves nothing, so the next
        // check demands no failures at all in that case.
        EXPECT_EQ(result.failures.filter(c.refused).size(), result.failures.size())
            << result.failures.join("\n").toStdString();
        EXPECT_EQ(result.failures.isEmpty(), c.refused.isEmpty());
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(lines.contains("already gone: " + installPath + "doc/readme.txt"))
                << lines.join("\n").toStdString();
            // With nothing refused, the install folder itself is removed.
            EXPECT_FALSE(QFile::exists(installPath));
        }
        expectOutsideIntact();
        // Only the link case made outside/doc; in the other cases the expected bytes are empty.
        EXPECT_EQ(readBytes(outside + "doc/readme.txt"),
                  QFile::exists(outside + "doc") ? "hello" : "");
        EXPECT_TRUE(QFile::exists("/etc/passwd"));
        // The planted link goes first, then the outside copy and the installation, so the next
        // case starts clean.
        QFile::remove(installPath + "doc");
        QDir(outside + "doc").removeRecursively();
        QDir(sandbox.path("install")).removeRecursively();
    }
}

TEST_F(UninstallTest, RecordOfAnotherInstallationIsRefused) {
    ASSERT_TRUE(run().filter("uninstall").isEmpty());
    const QString other = sandbox.path("other/VornTest/");
    // QFile::copy makes no folders, so the record's folder must exist before the copy.
    QDir().mkpath(other + "uninstall");
    ASSERT_TRUE(QFile::copy(recordPathIn(installPath), recordPathIn(other)));
    const auto before = treeSnapshot(sandbox.path(), skip);
    const UninstallResult result = uninstall(true, other);
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_TRUE(result.failures[0].contains("belongs to the installation in " + installPath))
        << result.failures[0].toStdString();
    // An unchanged snapshot shows the refusal deleted nothing in either installation.
    EXPECT_EQ(treeSnapshot(sandbox.path(), skip), before);
}

TEST_F(UninstallTest, WindowedUninstallAsksFirstAndShowsWhatItKept) {
    // Notes whether the session asked for the progress view, which must happen only after Yes.
    struct ShownView : UninstallView {
        RecordingProgress shown;
        bool opened = false;
        InstallProgress &showProgress() override {
            opened = true;
            return shown;
        }
    };
    ASSERT_TRUE(run().filter("uninstall").isEmpty());
    // No comes first and leaves the installation untouched, so the same installation serves the
    // Yes pass.
    for (const bool yes : {false, true}) {
        ScriptedPrompts asked;
        asked.yesNoAnswers = {yes};
        ShownView view;
        UninstallRun uninstall(env.folders, registry.get(), env.log, Language::Chinese);
        ASSERT_TRUE(uninstall.locate(installPath, {}, {}, nullptr));
        const int status = runUninstallSession(uninstall, false, "Vorn Test", asked, view);
        ASSERT_EQ(asked.asked.size(), 1);
        EXPECT_TRUE(asked.asked[0].startsWith("要从 " + installPath + " 卸载 Vorn Test 吗？"))
            << asked.asked[0].toStdString();
        EXPECT_EQ(status, yes ? 0 : 1);
        EXPECT_EQ(view.opened, yes); // no progress window behind the question
        EXPECT_EQ(QFile::exists(installPath + "bin/tool"), !yes); // No touches nothing
        if (!yes) continue;
        const RecordingProgress &shown = view.shown;
        // QList::value returns 0 for an out-of-range index, so an empty positions list fails the
        // check instead of crashing.
        EXPECT_EQ(shown.positions.value(shown.positions.size() - 1), 100);
        EXPECT_TRUE(shown.statuses.contains("已删除 " + installPath + "bin/tool"))
            << shown.statuses.join("\n").toStdString();
        ASSERT_EQ(asked.messages.size(), 1);
        EXPECT_TRUE(asked.messages[0].startsWith("卸载完成。"));
        EXPECT_TRUE(asked.messages[0].contains(installPath + "data/records.mdb（用户数据）"))
            << asked.messages[0].toStdString();
        // The log stays in English whatever the windows speak.
        EXPECT_TRUE(readBytes(state + "install.log")
                        .contains("uninstall: kept " + installPath.toUtf8() +
                                  "data/records.mdb (user data)"));
    }
}

// The script removes two values and a key; one value is set again after the install, and the
// uninstall must keep that value and report it while restoring the rest.
TEST_F(UninstallTest, WhatTheScriptDeletedComesBackUnlessSetAgain) {
    // The script deletes two values and a key with a sub-key; one value is set again
    // after the installation.
    writeIni(std::string(kFullIni) +
             "\"Old\"=-\n\"Gone\"=-\n[-HKEY_CURRENT_USER\\Software\\Stale]\n");
    {
        // Scoped so this store is gone before the snapshot and the install open the store again.
        auto store = vorn::platform::RegistryStore::openDefault(env.folders);
        store->setValue(Hive::CurrentUser, u"Software\\Shared", u"Old", RegValue::string(u"x"));
        store->setValue(Hive::CurrentUser, u"Software\\Shared", u"Gone", RegValue::dword(5));
        store->createKey(Hive::CurrentUser, u"Software\\Stale\\Empty");
        // An empty name sets the key's default value.
        store->setValue(Hive::CurrentUser, u"Software\\Stale", u"", RegValue::qword(7));
    }
    const QStringList registryBefore =
        registryLines(*vorn::platform::RegistryStore::openDefault(env.folders));
    // No failure mentioning registry or registration work is allowed.
    ASSERT_TRUE(run().filter("regist").isEmpty());
    const auto record = readRecord(recordPathIn(installPath), nullptr);
    ASSERT_TRUE(record);
    // Both the deleted key and its sub-key are recorded, parent first.
    EXPECT_EQ(record->removedKeys,
              (QList<CreatedKey>{{Hive::CurrentUser, "Software\\Stale"},
                                 {Hive::CurrentUser, "Software\\Stale\\Empty"}}));
    EXPECT_FALSE(registry->keyExists(Hive::CurrentUser, u"Software\\Stale"));
    // A value set again after the install; restoring the deleted one must not overwrite it.
    registry->setValue(Hive::CurrentUser, u"Software\\Shared", u"Gone", RegValue::dword(6));

    const UninstallResult result = uninstall(true);
    EXPECT_TRUE(result.ok()) << result.failures.join("\n").toStdString();
    EXPECT_TRUE(result.kept.contains(
        "HKEY_CURRENT_USER\\Software\\Shared Gone (set again since the installation)"))
        << result.kept.join("\n").toStdString();
    RegValue gone;
    registry->queryValue(Hive::CurrentUser, u"Software\\Shared", u"Gone", gone);
    EXPECT_EQ(gone, RegValue::dword(6));
    // Everything else is as it was.
    registry->setValue(Hive::CurrentUser, u"Software\\Shared", u"Gone", RegValue::dword(5));
    EXPECT_EQ(registryLines(*registry).join("\n").toStdString(),
              registryBefore.join("\n").toStdString());
}
