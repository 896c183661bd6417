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
#include <map>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using vorn::setup::test::Sandbox;
namespace fs = std::filesystem;

namespace {

// Outcome of one setup child process: its exit code and both output streams decoded as UTF-8.
struct SetupRun {
    int exitCode = -1;
    QString out, err;
    bool finished = false; // within the minute allowed
};

// Opens the database read-only, sets the key and counts the rows of its records table. Any failure
// on the way (no file, wrong key, no such table) leaves the result at -1, so a test comparing with
// 3 or 4 also fails when the database cannot be read at all.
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
        // Finalizing runs even when prepare failed; SQLite treats a null statement as a no-op
        // here.
        sqlite3_finalize(stmt);
    }
    // Closed even when the open failed, because SQLite can still hand back a handle that must be
    // released.
    sqlite3_close(db);
    return count;
}

// Adds one row to an installed database, so that a later count of 4 shows the file was kept and 3
// shows it was replaced. A failed ASSERT here returns only from this helper; the calling test goes
// on, marked as failed.
void addRecord(const QString &path) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // The key has to be set before any statement, with the same password countRecords uses, or the
    // encrypted pages cannot be read.
    sqlite3_key(db, "plorva", 6);
    ASSERT_EQ(
        sqlite3_exec(db, "INSERT INTO records(specimen) VALUES('kept')", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

// Every entry below a folder with its kind, permissions, size, modification time and
// bytes: what a listing and a byte-wise comparison would show.
std::map<std::string, std::string> snapshotOf(const fs::path &folder) {
    std::map<std::string, std::string> entries;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        // lstat records a symbolic link as itself instead of its target; an entry that cannot be
        // examined is left out rather than failing the snapshot.
        if (::lstat(entry.path().c_str(), &st) != 0) continue;
        // Mode, size and the modification time down to nanoseconds, so rewriting a file with the
        // same bytes still changes its line.
        std::string line = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                           std::to_string(st.st_mtim.tv_sec) + "." +
                           std::to_string(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode)) {
            QFile file(QString::fromStdString(entry.path().string()));
            // Contents are added, as hex, only for regular files, so folders and links compare by
            // their metadata alone.
            if (file.open(QIODevice::ReadOnly)) line += " " + file.readAll().toHex().toStdString();
        }
        // Keyed by the path relative to the folder, so snapshots of one folder taken at different
        // times compare entry by entry.
        entries[fs::relative(entry.path(), folder).string()] = line;
    }
    return entries;
}

// A folder nobody can write while this lives: a read-only bind mount of the folder
// onto itself where mounting is allowed (root in CI, which permissions would not
// stop), else permissions taken away (which stop everybody but root).
class ReadOnlyFolder {
public:
    // The bind mount of the folder onto itself is made first and then remounted read-only, since a
    // bind mount does not take the read-only flag in the call that creates it.
    explicit ReadOnlyFolder(const std::string &path) : path_(path) {
        if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0) {
            mounted_ = ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                               nullptr) == 0;
            // If the read-only remount fails, the bind is detached again, leaving the folder as it
            // was before trying.
            if (!mounted_) ::umount2(path.c_str(), MNT_DETACH);
        }
        // The permission fallback is tried only for a user other than root; for root without
        // mounting, ok() stays false.
        if (!mounted_ && ::geteuid() != 0) protected_ = ::chmod(path.c_str(), 0555) == 0;
    }
    // Undoes whichever of the two was applied; the mode put back is 0755, whatever it was before.
    ~ReadOnlyFolder() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        if (protected_) ::chmod(path_.c_str(), 0755);
    }
    // False when neither way took effect; callers then cannot rely on the folder being unwritable
    // and skip.
    bool ok() const { return mounted_ || protected_; }

private:
    std::string path_;
    bool mounted_ = false, protected_ = false;
};

// Each test works on its own copy of the sample medium inside a sandbox, so tests can edit or
// delete the copy's setup.ini and files freely. medium and target are declared after sandbox
// because their initializers call sandbox.path(), which needs the sandbox constructed first.
class SampleMediumTest : public ::testing::Test {
protected:
    Sandbox sandbox;
    QString medium = sandbox.path("medium/");
    QString target = sandbox.path("opt/VornTest/");

    void SetUp() override {
        // A medium built without the extraction library or the registry editor cannot install, so
        // the test is skipped instead of failing.
        if (!QFile::exists(VORN_SAMPLE_MEDIUM "/libvornFendra.so") ||
            !QFile::exists(VORN_SAMPLE_MEDIUM "/regedit"))
            GTEST_SKIP() << "the sample medium is not built with its extraction library";
        // The built medium stays untouched; only this copy under the sandbox is used and changed.
        fs::copy(VORN_SAMPLE_MEDIUM, medium.toStdString(), fs::copy_options::recursive);
    }

    // Runs `program` (the medium's setup when empty) in `workingDirectory` (this
    // process's when empty).
    SetupRun runSetup(const QStringList &arguments, const QString &program = {},
                      const QString &workingDirectory = {}) {
        QProcess process;
        if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
        process.start(program.isEmpty() ? medium + "setup" : program, arguments);
        // Waits at most a minute. On a timeout finished is false and the other fields do not
        // describe a completed run; the QProcess destructor then kills the process.
        const bool finished = process.waitForFinished(60000);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError()), finished};
    }
};

} // namespace

TEST_F(SampleMediumTest, UnattendedInstallPutsEverythingInPlace) {
    // The medium's cabinet is one LZX folder with the 2 MB window (type
    // 0x1503 in the first folder entry, right after the 36-byte header).
    QFile cabinet(medium + "VornTest.cab");
    ASSERT_TRUE(cabinet.open(QIODevice::ReadOnly));
    // Only the first 48 bytes are read. 0x1503 is stored low byte first, hence \x03\x15 at offsets
    // 42 and 43.
    EXPECT_EQ(cabinet.read(48).mid(42, 2), QByteArray("\x03\x15", 2));

    // The company and telephone given here are the ones looked for in the settings file further
    // down.
    const SetupRun run = runSetup({"--unattended", "--dir", target, "--company", "ACME", "--email",
                                   "qa@acme.test", "--tel", "555-01", "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    // Progress lines on standard output. The desktop entry is matched with its newline, so a
    // longer name on the same line would not count.
    for (const char *line :
         {"setup: Create Program LNK...", "setup: VornTest Calculator.desktop\n",
          "setup: Register...", "setup: Delete temp files...", "setup: installation complete"})
        EXPECT_TRUE(run.out.contains(line)) << line;

    // Expected files are looked for in the platform folders as this process resolves them.
    const auto folders = vorn::platform::SystemFolders::fromProcess();
    const auto at = [](const std::u16string &folder) { return QString::fromStdU16String(folder); };
    EXPECT_TRUE(QFileInfo(target + "bin/change").isExecutable());
    EXPECT_TRUE(QFile::exists(at(folders.fontFolder()) + "VornSymbol.TTC"));
    EXPECT_TRUE(QFile::exists(at(folders.programMenuFolder()) +
                              "Orvane/VornTest/Specimen Calculator.desktop"));
    EXPECT_TRUE(QFile::exists(at(folders.desktopFolder()) + "VornTest Calculator.desktop"));
    for (const char *icon :
         {"hicolor/48x48/apps/vorntest.png", "hicolor/scalable/apps/vorntest.svg"})
        EXPECT_TRUE(QFile::exists(at(folders.iconFolder()) + icon)) << icon;
    EXPECT_TRUE(QFile::exists(at(folders.modulesFolder()) + "vornprobe.so"));
    EXPECT_TRUE(QFile::exists(at(folders.modulesFolder()) + "vornprobe.registered"));

    auto registry = vorn::platform::RegistryStore::openDefault(folders);
    ASSERT_TRUE(registry);
    vorn::platform::RegValue value;
    using vorn::platform::Hive;
    // The unnamed value of the product key holds the installation folder, with its trailing slash
    // as target has it.
    ASSERT_EQ(registry->queryValue(Hive::LocalMachine, u"SOFTWARE\\VornTest", u"", value),
              vorn::platform::RegStatus::Ok);
    EXPECT_EQ(value.text(), target.toStdU16String());
    ASSERT_EQ(registry->queryValue(Hive::LocalMachine, u"SOFTWARE\\VornTest", u"Vendor", value),
              vorn::platform::RegStatus::Ok);
    EXPECT_EQ(value.text(), u"Orvane Testing Instrument Co., Ltd.");

    // Both databases are opened with the key, so a count also shows that they were installed
    // readable with it.
    EXPECT_EQ(countRecords(target + "data/records.mdb", "plorva"), 3);
    EXPECT_EQ(countRecords(target + "data/archive/2025.mdb", "plorva"), 2);
    // No db_n.mdb is left on the medium, and the temporary folder is emptied by the end of the
    // run.
    EXPECT_FALSE(QFile::exists(medium + "db_n.mdb"));
    EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty());

    QFile settings(target + "vornsetting.tvo");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray bytes = settings.readAll();
    EXPECT_EQ(bytes.mid(8, 4), QByteArray("\x04\x00\x00\x00", 4)); // the user record appended
    // Company and telephone are stored as NUL-terminated strings; the size arguments take the NUL
    // in.
    EXPECT_TRUE(bytes.contains(QByteArray("ACME\0", 5)));
    EXPECT_TRUE(bytes.contains(QByteArray("555-01\0", 7)));
    // Version 102030405 at offset 52 of the product record (the second record).
    const int product = 12 + 4 + 23 + 4;
    EXPECT_EQ(bytes.mid(product + 52, 4), QByteArray("\x45\xDC\x14\x06", 4));
}

// The modes of what is installed are the product's, whatever the administrator's umask:
// nothing world-writable under 000, nothing private under 077.
TEST_F(SampleMediumTest, ModesDoNotFollowTheUmask) {
    const auto folders = vorn::platform::SystemFolders::fromProcess();
    const QString modules = QString::fromStdU16String(folders.modulesFolder());
    const QString fonts = QString::fromStdU16String(folders.fontFolder());
    // One run with nothing masked and one with everything masked for group and others; each
    // installs into its own folder.
    for (const mode_t mask : {mode_t(000), mode_t(077)}) {
        SCOPED_TRACE(mask);
        // The mask, written as three octal digits, names the folder: umask-000 and umask-077.
        const QString into =
            sandbox.path(QStringLiteral("umask-%1/VornTest/").arg(mask, 3, 8, QChar(u'0')));
        // The umask is set in this process so that the setup child inherits it, and it is restored
        // right after the run so later steps see the old one.
        const mode_t previous = ::umask(mask);
        const SetupRun run = runSetup({"--unattended", "--dir", into});
        ::umask(previous);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const struct {
            QString path;
            mode_t mode;
        } expected[] = {
            {into, 0755},
            {into + "bin", 0755},
            {into + "bin/change", 0755},
            {into + "uninstall/setup", 0755},
            {into + "uninstall/record.txt", 0644},
            {into + "data/records.mdb", 0644},
            {modules + "vornprobe.so", 0755},
            {fonts + "VornSymbol.TTC", 0644},
        };
        for (const auto &[path, mode] : expected) {
            struct stat st {};
            ASSERT_EQ(::stat(path.toUtf8().constData(), &st), 0) << path.toStdString();
            // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
            EXPECT_EQ(st.st_mode & 07777, mode) << path.toStdString();
        }
    }
}

TEST_F(SampleMediumTest, RelativeDirIsTheCallersFolder) {
    const QString caller = sandbox.path("caller/");
    ASSERT_TRUE(QDir().mkpath(caller));
    // The child starts in caller/, so the relative apps/VornTest must resolve there and not next
    // to the setup program on the medium.
    const SetupRun run = runSetup({"--unattended", "--dir", "apps/VornTest"}, {}, caller);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(caller + "apps/VornTest/vornsetting.tvo"));
    EXPECT_FALSE(QFile::exists(medium + "apps"));
}

TEST_F(SampleMediumTest, ExistingDatabasesAreKeptOrReplacedAsAsked) {
    // A first install creates the databases; one extra record then marks records.mdb as the user's
    // copy.
    ASSERT_EQ(runSetup({"--unattended", "--dir", target}).exitCode, 0);
    addRecord(target + "data/records.mdb");
    const SetupRun keep = runSetup({"--unattended", "--dir", target, "--databases", "keep"});
    EXPECT_EQ(keep.exitCode, 0) << keep.err.toStdString();
    // The notice about an existing database is printed even when keeping was chosen on the command
    // line.
    EXPECT_TRUE(keep.out.contains("Database file calibration.mdb already exist"));
    // 4 means the added record survived; after replace the count is back to the medium's 3.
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
    // Exit code 2 marks a command line that cannot be used: --unattended without --dir, an unknown
    // language, an unknown --databases choice and an unknown option. --help exits with 0.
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
    // Without these variables no graphical display can be reached, so setup without --unattended
    // must refuse and name that option on standard error.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    noDisplay.setProcessEnvironment(env);
    noDisplay.start(medium + "setup", {});
    // Asserted so that a hung process fails the test here instead of leaving the exit code
    // meaningless.
    ASSERT_TRUE(noDisplay.waitForFinished(30000));
    EXPECT_EQ(noDisplay.exitCode(), 2);
    EXPECT_TRUE(noDisplay.readAllStandardError().contains("--unattended"));

    // A medium with nothing to install: refused before anything is written.
    QFile ini(medium + "setup.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // A UTF-16 file with a byte-order mark and a [Product] header but no keys, so the medium names
    // no DataFile.
    ini.write("\xFF\xFE[\0P\0r\0o\0d\0u\0c\0t\0]\0\r\0\n\0", 22);
    ini.close();
    SetupRun run = runSetup({"--unattended", "--dir", target});
    // A medium that cannot be installed exits with 1, apart from the 2 used for bad command lines.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("DataFile")) << run.err.toStdString();
    QFile::remove(medium + "setup.ini");
    run = runSetup({"--unattended", "--dir", target});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("setup.ini is missing")) << run.err.toStdString();
    // Neither failure may create the target folder.
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(SampleMediumTest, VersionNamesTheInstallerAndTheProductOfTheMedium) {
    // The first output line names the installer with the build's project version; the second names
    // the medium's product in the chosen language, version included.
    const QString installer = QStringLiteral("setup (VornTest) " VORN_PROJECT_VERSION);
    struct Case {
        QStringList arguments;
        QString product;
    };
    const Case cases[] = {
        {{"--version", "--lang", "en"}, "VornTest VRD Universal Testing Machine 1.2 build 30405"},
        {{"-V", "--lang", "zh"}, "VRD系列 万能试验机 1.2 build 30405"},
    };
    for (const Case &c : cases) {
        const SetupRun run = runSetup(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.out, installer + "\n" + c.product + "\n");
        EXPECT_EQ(run.err, "");
    }
    QFile::remove(medium + "setup.ini");
    const SetupRun bare = runSetup({"--version"});
    EXPECT_EQ(bare.exitCode, 0);
    // Without setup.ini, --version still exits with 0 and names the medium's folder by its
    // canonical path, with a trailing slash.
    EXPECT_EQ(bare.out, installer + "\nno setup.ini in " + QDir(medium).canonicalPath() + "/\n");
}

// package-medium strips the programs it copies; the build keeps its own whole.
TEST_F(SampleMediumTest, ProgramsOnTheMediumCarryNoDebugInformation) {
    // A stripped ELF file has no .debug_info section, so the name is searched for anywhere in the
    // file's bytes.
    for (const char *program : {"setup", "regedit", "libvornFendra.so"}) {
        QFile file(medium + program);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << program;
        EXPECT_FALSE(file.readAll().contains(".debug_info")) << program;
    }
}

TEST_F(SampleMediumTest, InstallsFromAMediumThatCannotBeWritten) {
    // A disc mounted below a folder whose name has a blank and Chinese characters.
    const QString disc = sandbox.path("media/安装 盘/");
    fs::create_directories(disc.toStdString());
    // The copy and the snapshot are made before the folder turns read-only; the ReadOnlyFolder
    // then lasts to the end of the test.
    fs::copy(medium.toStdString(), disc.toStdString(), fs::copy_options::recursive);
    const std::map<std::string, std::string> before = snapshotOf(disc.toStdString());
    const ReadOnlyFolder readOnly(disc.toStdString());
    if (!readOnly.ok()) GTEST_SKIP() << "neither a read-only mount nor permissions are available";
    // Confirms that this process really cannot write the disc, whichever way was used.
    ASSERT_NE(::access(disc.toUtf8().constData(), W_OK), 0);

    // Started from the user's own folder with a relative --dir, which is taken there,
    // into a folder whose name a connection text must quote.
    const QString home = sandbox.path("home/");
    // The blank and the semicolon in the target name need quoting. The run starts from home/ with
    // the disc's own setup as the program.
    const SetupRun run =
        runSetup({"--unattended", "--dir", "opt/Vorn Test;1", "--databases", "replace"},
                 disc + "setup", home);
    // Asserted first, since a run that hung on the read-only medium would make the exit code
    // meaningless.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("setup: installation complete")) << run.err.toStdString();
    const QString installed = home + "opt/Vorn Test;1/";
    EXPECT_EQ(countRecords(installed + "data/records.mdb", "plorva"), 3);
    EXPECT_EQ(countRecords(installed + "data/archive/2025.mdb", "plorva"), 2);
    EXPECT_TRUE(QFileInfo(installed + "bin/change").isExecutable());
    EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty());

    // The disc must be unchanged down to modes, times and bytes.
    EXPECT_EQ(snapshotOf(disc.toStdString()), before);
}

TEST_F(SampleMediumTest, NamesLeadingOutsideStopBeforeAnythingIsWritten) {
    QFile ini(medium + "setup.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray bytes = ini.readAll();
    ini.close();
    // The first two bytes, the byte-order mark, are skipped and the rest is read as UTF-16 code
    // units; an odd last byte is dropped by the division.
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    struct Case {
        const char *from, *to, *message;
    };
    const Case cases[] = {
        {"DataFile=VornTest.cab", "DataFile=..\\..\\VornTest.cab",
         "[Product] DataFile \"../../VornTest.cab\" is refused: it has a \"..\" component"},
        {"Module1=vornprobe.so", "Module1=/usr/lib/evil.so",
         "[Product] Module1 \"/usr/lib/evil.so\" is refused: it is an absolute path"},
        {"D_LNK1=bin\\change;VornTest", "D_LNK1=C:\\change;VornTest",
         "[English] D_LNK1 \"C:/change\" is refused: it starts with a drive prefix"},
    };
    for (const Case &c : cases) {
        QString changed = text;
        changed.replace(QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        // A replacement that found nothing would test the unchanged medium, so the test stops
        // instead.
        ASSERT_NE(changed, text) << c.from;
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The original byte-order mark is written back before the changed text.
        ini.write(bytes.left(2) +
                  QByteArray(reinterpret_cast<const char *>(changed.utf16()), changed.size() * 2));
        ini.close();
        const SetupRun run = runSetup({"--unattended", "--dir", target});
        EXPECT_EQ(run.exitCode, 1) << c.to;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        // The refusal comes before any writing: no target folder, and an empty temporary folder.
        EXPECT_FALSE(QFileInfo::exists(target)) << c.to;
        EXPECT_TRUE(QDir(sandbox.tempFolder()).isEmpty()) << c.to;
    }
}

TEST_F(SampleMediumTest, InstalledUninstallerWorksWithoutTheMedium) {
    // Snapshot of the whole sandbox before installing, against which whatever the uninstaller
    // leaves behind is measured.
    const auto before = snapshotOf(sandbox.path().toStdString());
    ASSERT_EQ(runSetup({"--unattended", "--dir", target}).exitCode, 0);
    const auto folders = vorn::platform::SystemFolders::fromProcess();
    const auto at = [](const std::u16string &folder) { return QString::fromStdU16String(folder); };
    ASSERT_TRUE(QFile::exists(at(folders.modulesFolder()) + "vornprobe.registered"));
    // The medium copy is deleted so the uninstaller cannot use anything from it.
    fs::remove_all(medium.toStdString());

    // The uninstaller in the installation folder finds its installation by itself.
    const SetupRun run = runSetup({"--uninstall", "--unattended"}, target + "uninstall/setup");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("setup: kept " + target + "data/records.mdb (user data)"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("setup: uninstall complete"));

    // What stays: the user's data with its folders, and the platform state folder
    // (log and registry store, whose keys are checked below).
    const QString state = at(folders.stateFolder()).mid(sandbox.path().size());
    std::set<std::string> left;
    // An entry counts as left behind if it is new since the snapshot, is not inside the state
    // folder (chopped(1) drops the slash so the folder itself matches too), and is not one of the
    // folders leading to it.
    for (const auto &[path, what] : snapshotOf(sandbox.path().toStdString()))
        if (!before.count(path) && !QString::fromStdString(path).startsWith(state.chopped(1)) &&
            !state.startsWith(QString::fromStdString(path) + '/'))
            left.insert(path);
    const std::string installed = target.mid(sandbox.path().size()).toStdString();
    // The installation folder itself is listed without its trailing slash, as snapshot paths carry
    // none.
    const std::set<std::string> kept = {"opt",
                                        installed.substr(0, installed.size() - 1),
                                        installed + "data",
                                        installed + "data/archive",
                                        installed + "data/records.mdb",
                                        installed + "data/calibration.mdb",
                                        installed + "data/archive/2025.mdb",
                                        installed + "vornsetting.tvo"};
    EXPECT_EQ(left, kept);

    auto registry = vorn::platform::RegistryStore::openDefault(folders);
    EXPECT_FALSE(
        registry->keyExists(vorn::platform::Hive::LocalMachine,
                            u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VornTest"));
    EXPECT_FALSE(registry->keyExists(vorn::platform::Hive::LocalMachine, u"SOFTWARE\\VornTest"));

    // A second uninstall finds nothing and touches nothing.
    const SetupRun again = runSetup({"--uninstall", "--unattended", "--dir", target},
                                    QStringLiteral(VORN_SAMPLE_MEDIUM "/setup"));
    // The second uninstall runs from the built medium, since the copy was removed; with no install
    // record it exits with 1.
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("no install record"));
}

// A run that changes nothing (here an uninstall that finds no installation, like a
// wizard cancelled before Install) leaves no registry store behind.
TEST_F(SampleMediumTest, ARunThatWritesNothingLeavesNoRegistryStore) {
    const SetupRun run = runSetup({"--uninstall", "--unattended", "--dir", target});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const auto folders = vorn::platform::SystemFolders::fromProcess();
    // An uninstall that finds nothing must not create the registry store file.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdU16String(folders.registryFile())));
}
