/*
 * Runs the install engine through the fixture's sandbox against small payloads and setup.ini
 * texts, then checks what reaches the installation, font, icon and desktop folders, the prompts
 * asked, the progress reported and the failures returned. Each test writes setup.ini with writeIni
 * and the payload files, then calls run(), which reads the medium, builds the environment and
 * constructs a fresh engine. The fixture's extractor copies the payload folder and returns
 * extractorResult, so a failed extraction is staged by setting it to 0. Tests that run more than
 * once reset the payload, installation folder and prompts between runs.
 */
#include "engine_fixture.h"
#include "settings_file.h"

#include <cerrno>
#include <cstring>

using namespace vorn::setup;
using namespace vorn::setup::test;

TEST_F(EngineTest, DatabaseQuestionAnswersAndTheirFolderScope) {
    writeIni("[Product]\nDataFile=Data.cab\nfolder=VornTest\n");
    struct Case {
        const char *name;
        std::deque<DatabaseAnswer> answers;
        int questions;
        bool replacedA, replacedB, replacedC;
    };
    // The first flag answers the question and the second extends that answer to the other
    // databases of the same folder, as the cases below show.
    const DatabaseAnswer yes{true, false}, no{false, false}, yesAll{true, true}, noAll{false, true};
    // Databases are asked about in the order a, b, c. In the second case, No to all on a also
    // answers b.MDB, so only a and c are asked (2 questions). In the third case, Yes to all
    // replaces a and b, and c in the sub-folder is still asked.
    const Case cases[] = {
        {"Yes, No, Yes", {yes, no, yes}, 3, true, false, true},
        {"No to all covers the folder, not its sub-folder", {noAll, yes}, 2, false, false, true},
        {"Yes to all covers the folder, not its sub-folder", {yesAll, no}, 2, true, true, false},
    };
    // Databases are made once (keying them is slow) and copied into place per case.
    const QString fresh = sandbox.path("fresh/"), old = sandbox.path("old/");
    // The fresh tree becomes the payload and the old tree the installed product. b.MDB's
    // upper-case extension still counts as a database, since it is asked about and replaced like
    // the others.
    makeDatabase(fresh + "data/a.mdb", "new a");
    makeDatabase(fresh + "data/b.MDB", "new b");
    makeDatabase(fresh + "data/sub/c.mdb", "new c");
    makeDatabase(fresh + "data/d.mdb", "new d"); // not installed yet: no question
    makeDatabase(old + "data/a.mdb", "old a");
    makeDatabase(old + "data/b.MDB", "old b");
    makeDatabase(old + "data/sub/c.mdb", "old c");
    const auto overwrite = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const Case &c : cases) {
        // Every case starts from an empty payload and a new installation folder, so a database
        // replaced in one case cannot change the next.
        fs::remove_all(payload.toStdString());
        fs::remove_all(installPath.toStdString());
        fs::create_directories(installPath.toStdString());
        fs::copy(fresh.toStdString(), payload.toStdString(), overwrite);
        fs::copy(old.toStdString(), installPath.toStdString(), overwrite);
        // New prompts per case, so that asked holds only this run's questions.
        prompts = ScriptedPrompts();
        prompts.databaseAnswers = c.answers;
        run();
        EXPECT_EQ(prompts.asked.size(), c.questions) << c.name;
        EXPECT_TRUE(prompts.asked.value(0).startsWith("Database file a.mdb already exist,"))
            << c.name;
        EXPECT_EQ(readMarker(installPath + "data/a.mdb"), c.replacedA ? "new a" : "old a")
            << c.name;
        EXPECT_EQ(readMarker(installPath + "data/b.MDB"), c.replacedB ? "new b" : "old b")
            << c.name;
        EXPECT_EQ(readMarker(installPath + "data/sub/c.mdb"), c.replacedC ? "new c" : "old c")
            << c.name;
        EXPECT_EQ(readMarker(installPath + "data/d.mdb"), "new d") << c.name;
        // The engine's working database in the medium folder must not be left behind, whatever the
        // answers.
        EXPECT_FALSE(QFile::exists(medium + "db_n.mdb")) << c.name;
    }
}

TEST_F(EngineTest, DatabaseWithAnotherPasswordStaysAsCopied) {
    writeIni("[Product]\nDataFile=Data.cab\nfolder=VornTest\n");
    // Keyed with a password other than the fixture's default, so this database is not one the
    // product can open.
    makeDatabase(payload + "foreign.mdb", "x", "secret");
    const QStringList failures = run();
    EXPECT_EQ(readBytes(installPath + "foreign.mdb"), readBytes(payload + "foreign.mdb"));
    // Opening it with its own key shows that the copy is intact, not just the same size.
    EXPECT_EQ(readMarker(installPath + "foreign.mdb", "secret"), "x");
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty());
    // Not the product's database to compact: no failure, and the run stands.
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
    EXPECT_FALSE(engine->rolledBack());
    EXPECT_FALSE(QFile::exists(medium + "db_n.mdb"));
}

TEST_F(EngineTest, CopiesTreeFontsAndProgress) {
    writeIni("[English]\nDesktopLnk=2\nD_LNK1=bin\\tool;Tool.lnk\nD_LNK2=bin\\tool;Two.lnk\n"
             "[Product]\nDataFile=Data.cab\nfolder=VornTest\nIcon=vorntest\n");
    // The payload mixes a script, a file with no extension, an icon-theme file, a font two folders
    // deep and an empty folder.
    writeText(payload + "bin/tool", "#!/bin/sh\necho tool\n");
    writeText(payload + "README", "no dot in this name");
    writeText(payload + "icons/hicolor/48x48/apps/vorntest.png", "png");
    writeText(payload + "fonts/deep/Symbol.TTC", "ttcf");
    QDir().mkpath(payload + "empty");
    const QStringList failures = run();
    EXPECT_EQ(readBytes(installPath + "README"), "no dot in this name");
    EXPECT_TRUE(QFileInfo(installPath + "bin/tool").isExecutable());
    EXPECT_TRUE(QFileInfo(installPath + "empty").isDir());
    const QString fonts = QString::fromStdU16String(env.folders.fontFolder());
    // Fonts go flat into the font folder, without their fonts/deep path, and not into the
    // installation.
    EXPECT_EQ(readBytes(fonts + "Symbol.TTC"), "ttcf");
    EXPECT_FALSE(QFile::exists(installPath + "fonts/deep/Symbol.TTC"));
    const QString desktop = QString::fromStdU16String(env.folders.desktopFolder());
    EXPECT_TRUE(QFile::exists(desktop + "Tool.desktop"));
    EXPECT_TRUE(QFile::exists(desktop + "Two.desktop"));
    // The icon goes into the icon theme, and the launchers name it.
    const QString icons = QString::fromStdU16String(env.folders.iconFolder());
    EXPECT_EQ(readBytes(icons + "hicolor/48x48/apps/vorntest.png"), "png");
    const QByteArray launcher = readBytes(desktop + "Tool.desktop");
    // StartupWMClass is the target's file name, tool from bin\tool.
    for (const char *line :
         {"\nIcon=vorntest\n", "\nCategories=Science;Engineering;\n", "\nStartupWMClass=tool\n"})
        EXPECT_TRUE(launcher.contains(line)) << line;

    // Extraction 20; entries (sorted: README bin tool empty fonts deep Symbol icons
    // hicolor 48x48 apps vorntest.png) 3 each; program links 6, each of the two desktop
    // links 6, their end 6; registry 6; clean-up 6.
    const QList<int> expected = {20, 23, 26, 29, 32, 35, 38, 41, 44, 47,
                                 50, 53, 56, 62, 68, 74, 80, 86, 92};
    EXPECT_EQ(progress.positions, expected);
    // The status lines name the launchers actually written.
    EXPECT_EQ(progress.statuses,
              (QStringList{"README", "tool", "vorntest.png", "Create Program LNK...",
                           "Tool.desktop", "Two.desktop", "Create Desktop LNK...", "Register...",
                           "Delete temp files..."}));
    // The unpack folder and its private parent are gone.
    EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty());
    // Other failures are allowed here; only launcher failures fail this test.
    EXPECT_TRUE(failures.filter("launcher").isEmpty()) << failures.join("\n").toStdString();
}

TEST_F(EngineTest, FailedExtractionStopsAndRollsBack) {
    // A failed unpack used to be passed over, leaving a partial product reported as
    // installed; it now stops the run before anything reaches the installation folder.
    writeIni("[English]\nDesktopLnk=1\nD_LNK1=bin\\tool;Tool.lnk\n"
             "[Product]\nDataFile=Data.cab\nfolder=VornTest\n");
    writeText(payload + "bin/tool", "#!/bin/sh\n");
    // The extractor still copies the payload but reports failure.
    extractorResult = 0;
    const QStringList failures = run();
    EXPECT_TRUE(engine->rolledBack());
    EXPECT_TRUE(engine->rollbackMessage().contains("extracting the package Data.cab"))
        << engine->rollbackMessage().toStdString();
    // 20 is the position reported after extraction, so it must be missing.
    EXPECT_FALSE(progress.positions.contains(20));
    EXPECT_FALSE(QFileInfo::exists(installPath));
    // The parent install/ was made by the run too, and rollback removes it as well.
    EXPECT_FALSE(QFileInfo::exists(sandbox.path("install")));
    EXPECT_FALSE(QFileInfo::exists(sandbox.path("home/Desktop/Tool.desktop")));
    // Exactly one failure, so the run stops and nothing after extraction adds more.
    EXPECT_EQ(failures.filter("extracting the package").size(), 1);
    EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty());
}

TEST_F(EngineTest, SettingsFileReceivesUserAndVersion) {
    writeIni("[Product]\nDataFile=Data.cab\nfolder=VornTest\nVersion=123456789\n");
    QByteArray settings("\x02\x6F\x76\x74\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\xE8\x00", 16);
    settings += QByteArray(232, '\x11');
    writeText(payload + "vornsetting.tvo", settings);
    // Name, email and phone are expected at offsets 0, 250 and 500 of the user block, each
    // followed by a zero byte.
    EXPECT_TRUE(run({"ACME", "555-01", "qa@acme.test"}).filter("settings").isEmpty());
    const QByteArray bytes = readBytes(installPath + "vornsetting.tvo");
    // The payload's 248 bytes stay at the front, followed by 4 more bytes and a 1750-byte user
    // block.
    ASSERT_EQ(bytes.size(), 16 + 232 + 4 + 1750);
    EXPECT_EQ(bytes.mid(8, 4), QByteArray("\x02\x00\x00\x00", 4));
    EXPECT_EQ(bytes.mid(16 + 52, 4), QByteArray("\x15\xCD\x5B\x07", 4)); // 123456789
    const QByteArray user = bytes.mid(16 + 232 + 4);
    EXPECT_EQ(bytes.mid(16 + 232, 4), QByteArray("\x06\x00\xD6\x06", 4));
    EXPECT_EQ(user.mid(0, 5), QByteArray("ACME\0", 5));
    EXPECT_EQ(user.mid(250, 13), QByteArray("qa@acme.test\0", 13));
    EXPECT_EQ(user.mid(500, 7), QByteArray("555-01\0", 7));

    // A broken settings file is left as it is, and the installation stands.
    writeText(payload + "vornsetting.tvo", "not a settings file");
    // Runs again with the default user details, and no failure at all is expected.
    EXPECT_TRUE(run().isEmpty());
    EXPECT_FALSE(engine->rolledBack());
    EXPECT_EQ(readBytes(installPath + "vornsetting.tvo"), "not a settings file");
}

TEST_F(EngineTest, MissingSetupIniRunsWithDefaultsAndReportsWhatFailed) {
    // Without setup.ini its registry block cannot be read: the run fails, and like
    // every failed run it is rolled back.
    const QStringList failures = run();
    // The single "reading" failure is the registry block that cannot be read without setup.ini.
    EXPECT_EQ(failures.filter("reading").size(), 1) << failures.join("\n").toStdString();
    EXPECT_TRUE(engine->rolledBack());
    EXPECT_FALSE(QFileInfo::exists(installPath));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(EngineTest, FailedUninstallerCopyNamesTheSystemsReason) {
    // The failure used to read "(error 2)", a number the user could do nothing with.
    writeIni("[Product]\nDataFile=Data.cab\nfolder=VornTest\n");
    writeText(payload + "readme.txt", "hello");
    // A path with no file, so copying the uninstaller fails with ENOENT.
    env.uninstallerProgram = sandbox.path("medium/gone");
    const QStringList failures = run();
    EXPECT_TRUE(engine->rolledBack());
    // The system's own text for ENOENT follows the path, so the user reads the reason and not a
    // code.
    EXPECT_EQ(failures
                  .filter(sandbox.path("medium/gone") +
                          " failed: " + QString::fromLocal8Bit(std::strerror(ENOENT)))
                  .size(),
              1)
        << failures.join("\n").toStdString();
    EXPECT_TRUE(failures.filter("(error").isEmpty()) << failures.join("\n").toStdString();
}
