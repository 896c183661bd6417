/*
 * Exercises the registry store end to end against a real database file in a temporary folder, with
 * system folders built from a fixed environment so that folder answers are predictable. The
 * fixture opens one store per test at state/registry.db. reopen drops that handle and opens a
 * fresh one, so a test can check what reached the file. Tests cover case handling of key paths,
 * value round trips, statuses for missing keys, subtree deletion, ClassesRoot mapping and key-name
 * parsing, folder-answered values, and transactions. They also cover concurrent and killed
 * writers, lazy creation of the file, path limits and conversion of an older table layout.
 */
#include "platform/registry.h"
#include "platform/sqlite_db.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vorn::platform;
using vorn::platform::test::TempFolder;

namespace {

// Builds per-user system folders (the false argument, as the system folder tests show) whose
// environment holds only HOME and XDG_DESKTOP_DIR, both inside the temp folder; every other
// variable reads as unset, so places such as home/.local/opt/ follow from HOME alone.
SystemFolders sandboxFolders(const TempFolder &dir) {
    std::map<std::string, std::string> env{{"HOME", dir.path("home")},
                                           {"XDG_DESKTOP_DIR", dir.path("desk")}};
    return SystemFolders(
        [env](const std::string &n) -> std::optional<std::string> {
            auto it = env.find(n);
            if (it == env.end()) return std::nullopt;
            return it->second;
        },
        false);
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        store = RegistryStore::open(dir.wide("state/registry.db"), sandboxFolders(dir), &error);
        // A failing ASSERT here aborts the test body, so no test step runs on a null store.
        ASSERT_TRUE(store) << error;
    }
    // The old handle is closed before the new one opens, so the new one sees only what was written
    // to the file; afterwards the fixture's store is null and callers must use the returned
    // handle.
    std::unique_ptr<RegistryStore> reopen() {
        store.reset();
        return RegistryStore::open(dir.wide("state/registry.db"), sandboxFolders(dir));
    }
    // Declared before store, so store is destroyed first when the fixture goes away.
    TempFolder dir;
    std::unique_ptr<RegistryStore> store;
};

} // namespace

TEST_F(RegistryTest, KeysAreCaseInsensitiveAndCasePreserving) {
    // Nothing exists yet, so opening a key fails rather than creating it.
    EXPECT_FALSE(RegistryKey::open(*store, Hive::LocalMachine, u"SOFTWARE\\Vorn"));
    // Leading, doubled and trailing separators are dropped, leaving Software, Vorn and Product as
    // the stored names in the case given here.
    ASSERT_EQ(store->createKey(Hive::LocalMachine, u"\\Software\\Vorn\\\\Product\\"),
              RegStatus::Ok);
    EXPECT_TRUE(store->keyExists(Hive::LocalMachine, u"SOFTWARE\\VORN\\product"));
    EXPECT_TRUE(store->keyExists(Hive::LocalMachine, u"software")); // parents made too
    EXPECT_FALSE(store->keyExists(Hive::CurrentUser, u"Software\\Vorn"));
    // Subkeys come back in their stored case, not in the case of the query.
    EXPECT_EQ(store->subKeys(Hive::LocalMachine, u"SOFTWARE\\VORN"),
              std::vector<std::u16string>{u"Product"});
    // storedPath gives each existing level its stored case, keeps the unknown tail as given and
    // trims the trailing separator.
    EXPECT_EQ(store->storedPath(Hive::LocalMachine, u"SOFTWARE\\VORN\\product\\Missing\\"),
              u"Software\\Vorn\\Product\\Missing");

    auto key = RegistryKey::open(*store, Hive::LocalMachine, u"software\\vorn\\PRODUCT\\");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->setValue(u"Path", RegValue::string(u"/opt/Vorn/")), RegStatus::Ok);
    // Value names also compare without regard to case, so this replaces the value set just above
    // instead of adding a second one.
    EXPECT_EQ(key->setValue(u"PATH", RegValue::string(u"/opt/Other/")), RegStatus::Ok);
    auto values = store->values(Hive::LocalMachine, u"Software\\Vorn\\Product");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].second.text(), u"/opt/Other/");
}

TEST_F(RegistryTest, EveryValueTypeRoundTripsThroughTheStore) {
    // Each case is written, the store is reopened, and the value read back through a differently
    // cased path must compare equal in type and bytes; the cases include an empty name, a
    // multi-string with non-ASCII and empty elements, and an empty blob.
    const std::vector<std::pair<std::u16string, RegValue>> cases = {
        {u"", RegValue::string(u"/opt/Vorn/")}, // the default value
        {u"Expand", RegValue::string(u"$HOME/x", RegType::ExpandString)},
        {u"Multi", RegValue::multiString({u"a", u"中文", u""})},
        {u"Count", RegValue::dword(0xDEADBEEF)},
        {u"Big", RegValue::qword(0x0123456789ABCDEFull)},
        {u"Blob", RegValue::binary({0, 1, 2, 255})},
        {u"Empty", RegValue::binary({})},
        {u"Odd", RegValue::binary({7}, 0x1234)}, // an unknown type keeps its number
    };
    ASSERT_EQ(store->createKey(Hive::CurrentUser, u"Software\\Vorn"), RegStatus::Ok);
    for (const auto &[name, value] : cases)
        ASSERT_EQ(store->setValue(Hive::CurrentUser, u"Software\\Vorn", name, value),
                  RegStatus::Ok);
    auto again = reopen();
    ASSERT_TRUE(again);
    for (const auto &[name, value] : cases) {
        RegValue read;
        ASSERT_EQ(again->queryValue(Hive::CurrentUser, u"SOFTWARE\\vorn", name, read),
                  RegStatus::Ok);
        EXPECT_EQ(read, value);
    }
    RegValue read;
    again->queryValue(Hive::CurrentUser, u"Software\\Vorn", u"", read);
    // "/opt/Vorn/" has 10 characters; with the terminator that is 11 UTF-16 units of 2 bytes each,
    // 22 bytes.
    EXPECT_EQ(read.data.size(), (10u + 1) * 2); // text and terminator, UTF-16
    // A dword is held as four bytes, lowest byte first.
    EXPECT_EQ(RegValue::dword(10).data, (std::vector<std::uint8_t>{10, 0, 0, 0}));
}

TEST_F(RegistryTest, MissingKeysAndValues) {
    RegValue v;
    // setValue does not create a missing key, and the next check confirms that the failed call
    // left none behind.
    EXPECT_EQ(store->setValue(Hive::LocalMachine, u"Software\\Nope", u"", RegValue::dword(1)),
              RegStatus::NotFound);
    EXPECT_FALSE(store->keyExists(Hive::LocalMachine, u"Software\\Nope"));
    EXPECT_EQ(store->queryValue(Hive::LocalMachine, u"Software\\Nope", u"", v),
              RegStatus::NotFound);
    ASSERT_EQ(store->createKey(Hive::LocalMachine, u"Software\\Yes"), RegStatus::Ok);
    // An existing key without the value gives NotFound, the same status as a missing key.
    EXPECT_EQ(store->queryValue(Hive::LocalMachine, u"Software\\Yes", u"x", v),
              RegStatus::NotFound);
    EXPECT_EQ(store->deleteValue(Hive::LocalMachine, u"Software\\Yes", u"x"), RegStatus::NotFound);
    EXPECT_EQ(store->deleteKey(Hive::LocalMachine, u"Software\\Nope"), RegStatus::NotFound);
    // A path of separators only, or an empty one, names the hive root, which deleteKey refuses.
    EXPECT_EQ(store->deleteKey(Hive::LocalMachine, u"\\"), RegStatus::BadName);
    EXPECT_EQ(store->deleteKey(Hive::ClassesRoot, u""), RegStatus::BadName);
}

TEST_F(RegistryTest, DeleteKeyTakesItsSubtreeAndNothingElse) {
    // Vorn2 and Vorn! begin with the same text as Vorn, so deleting Vorn must match whole path
    // levels rather than a text prefix.
    for (const char16_t *path :
         {u"Software\\Vorn\\A\\Deep", u"Software\\Vorn2", u"Software\\Vorn!"})
        ASSERT_EQ(store->createKey(Hive::LocalMachine, path), RegStatus::Ok);
    store->setValue(Hive::LocalMachine, u"Software\\Vorn\\A\\Deep", u"v", RegValue::dword(1));
    store->setValue(Hive::LocalMachine, u"Software\\Vorn2", u"v", RegValue::dword(2));
    // The same path under another hive must survive the deletion.
    store->createKey(Hive::CurrentUser, u"Software\\Vorn");

    ASSERT_EQ(store->deleteKey(Hive::LocalMachine, u"SOFTWARE\\VORN"), RegStatus::Ok);
    EXPECT_FALSE(store->keyExists(Hive::LocalMachine, u"Software\\Vorn\\A\\Deep"));
    EXPECT_FALSE(store->keyExists(Hive::LocalMachine, u"Software\\Vorn"));
    EXPECT_TRUE(store->keyExists(Hive::LocalMachine, u"Software\\Vorn2"));
    EXPECT_TRUE(store->keyExists(Hive::LocalMachine, u"Software\\Vorn!"));
    EXPECT_TRUE(store->keyExists(Hive::CurrentUser, u"Software\\Vorn"));
    EXPECT_EQ(store->values(Hive::LocalMachine, u"Software\\Vorn2").size(), 1u);
    // A key made again after deletion starts without the old values.
    store->createKey(Hive::LocalMachine, u"Software\\Vorn\\A\\Deep");
    EXPECT_TRUE(store->values(Hive::LocalMachine, u"Software\\Vorn\\A\\Deep").empty());
}

TEST_F(RegistryTest, ClassesRootIsLocalMachineSoftwareClasses) {
    // Keys under ClassesRoot are stored under Software\Classes in LocalMachine, so the value set
    // here is read back through the LocalMachine path in another case.
    ASSERT_EQ(store->createKey(Hive::ClassesRoot, u".vrd"), RegStatus::Ok);
    store->setValue(Hive::ClassesRoot, u".vrd", u"", RegValue::string(u"Vorn.Record"));
    RegValue v;
    ASSERT_EQ(store->queryValue(Hive::LocalMachine, u"Software\\Classes\\.VRD", u"", v),
              RegStatus::Ok);
    EXPECT_EQ(v.text(), u"Vorn.Record");

    struct Case {
        const char16_t *name;
        std::optional<Hive> hive;
        std::u16string rest;
    };
    // Each row gives a full key name, the hive that parsing must yield (none when the name is
    // refused) and the rest after the hive; long and short hive names both parse without regard to
    // case, a hive alone leaves an empty rest, and HKEY_USERS and an empty name are refused.
    const Case cases[] = {
        {u"HKEY_LOCAL_MACHINE\\SOFTWARE\\X", Hive::LocalMachine, u"SOFTWARE\\X"},
        {u"hklm\\a", Hive::LocalMachine, u"a"},
        {u"HKEY_CURRENT_USER", Hive::CurrentUser, u""},
        {u"HKCR\\.vrd", Hive::ClassesRoot, u".vrd"},
        {u"HKEY_USERS\\x", std::nullopt, u""},
        {u"", std::nullopt, u""},
    };
    for (const Case &c : cases) {
        auto parsed = parseKeyName(c.name);
        // The name is streamed as UTF-8 so a failure shows which row broke.
        ASSERT_EQ(parsed.has_value(), c.hive.has_value()) << utf16ToUtf8(c.name);
        if (parsed) {
            EXPECT_EQ(parsed->first, *c.hive);
            EXPECT_EQ(parsed->second, c.rest);
        }
    }
}

TEST_F(RegistryTest, FolderValuesComeFromTheSystemFoldersUnlessStored) {
    const std::u16string currentVersion = u"Software\\Microsoft\\Windows\\CurrentVersion";
    const std::u16string shellFolders = currentVersion + u"\\Explorer\\Shell Folders";
    // Opening succeeds on a key that nobody created, because the system folders answer values
    // under it.
    auto key = RegistryKey::open(*store, Hive::LocalMachine, currentVersion);
    ASSERT_TRUE(key); // answered without being stored
    // The value name matches without regard to case; the answer is HOME plus .local/opt/ with a
    // trailing separator.
    EXPECT_EQ(key->queryValue(u"programfilesdir")->text(), dir.wide("home/.local/opt/"));
    auto shell = RegistryKey::open(*store, Hive::CurrentUser, shellFolders);
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->queryValue(u"Programs")->text(), dir.wide("home/.local/share/applications/"));
    EXPECT_EQ(shell->queryValue(u"Desktop")->text(), dir.wide("desk/"));
    // Only the folder-answered keys open without being stored; a key below them does not.
    EXPECT_FALSE(RegistryKey::open(*store, Hive::CurrentUser, currentVersion + u"\\Other"));

    // A stored value wins; setting works although the key was never created.
    ASSERT_EQ(key->setValue(u"ProgramFilesDir", RegValue::string(u"/srv/apps/")), RegStatus::Ok);
    EXPECT_EQ(key->queryValue(u"ProgramFilesDir")->text(), u"/srv/apps/");
    // The third argument lists folder answers next to stored values; a stored value with the same
    // name takes the answer's place, giving one entry rather than two.
    auto listed = store->values(Hive::LocalMachine, currentVersion, true);
    ASSERT_EQ(listed.size(), 1u); // the stored one, not the folder's answer besides
    EXPECT_EQ(listed[0].second.text(), u"/srv/apps/");
    // Deleting the stored value brings the folder answer back.
    ASSERT_EQ(key->deleteValue(u"ProgramFilesDir"), RegStatus::Ok);
    EXPECT_EQ(key->queryValue(u"ProgramFilesDir")->text(), dir.wide("home/.local/opt/"));

    // The same answers without a store, for readers that have none.
    const SystemFolders folders = sandboxFolders(dir);
    // shellFolders begins with Software and a separator, 9 characters, so substr(9) swaps that
    // prefix for an upper-case SOFTWARE and checks that folderValueAnswer also ignores case in
    // paths and value names.
    EXPECT_EQ(folderValueAnswer(folders, Hive::CurrentUser, u"SOFTWARE\\" + shellFolders.substr(9),
                                u"desktop"),
              dir.wide("desk/"));
    EXPECT_EQ(folderValueAnswer(folders, Hive::LocalMachine, currentVersion, u"ProgramFilesDir"),
              dir.wide("home/.local/opt/"));
    // Answers are tied to their hive: the shell folders answer under CurrentUser, not under
    // LocalMachine.
    EXPECT_EQ(folderValueAnswer(folders, Hive::LocalMachine, shellFolders, u"Desktop"),
              std::nullopt);
    // A name that the folders do not answer gives nullopt.
    EXPECT_EQ(folderValueAnswer(folders, Hive::CurrentUser, shellFolders, u"Fonts"), std::nullopt);
}

TEST_F(RegistryTest, TransactionKeepsAllOrNothing) {
    store->createKey(Hive::LocalMachine, u"Software\\Base");
    // The callback returns false, so transaction rolls back both the new key and the value set on
    // the existing key and reports Cancelled.
    RegStatus cancelled = store->transaction([&] {
        store->createKey(Hive::LocalMachine, u"Software\\New");
        store->setValue(Hive::LocalMachine, u"Software\\Base", u"v", RegValue::dword(1));
        return false;
    });
    EXPECT_EQ(cancelled, RegStatus::Cancelled);
    EXPECT_FALSE(store->keyExists(Hive::LocalMachine, u"Software\\New"));
    EXPECT_TRUE(store->values(Hive::LocalMachine, u"Software\\Base").empty());

    // A true return commits, and the key survives a reopen.
    EXPECT_EQ(store->transaction([&] {
        return store->createKey(Hive::LocalMachine, u"Software\\New") == RegStatus::Ok;
    }),
              RegStatus::Ok);
    EXPECT_TRUE(reopen()->keyExists(Hive::LocalMachine, u"Software\\New"));
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    store->createKey(Hive::LocalMachine, u"Software\\Shared");
    // Each thread opens its own handle on the same file and writes 50 distinct names of the form
    // w-i, so 4 writers must leave 200 values if no write is lost.
    constexpr int kWriters = 4, kValues = 50;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // w is captured by value because the loop variable changes while the thread runs; the rest
        // is captured by reference and outlives the threads, since they are joined below.
        writers.emplace_back([&, w] {
            auto own = RegistryStore::open(dir.wide("state/registry.db"), sandboxFolders(dir));
            ASSERT_TRUE(own);
            for (int i = 0; i < kValues; ++i) {
                std::u16string name = utf8ToUtf16(std::to_string(w) + "-" + std::to_string(i));
                ASSERT_EQ(own->setValue(Hive::LocalMachine, u"Software\\Shared", name,
                                        RegValue::dword(static_cast<std::uint32_t>(i))),
                          RegStatus::Ok);
            }
        });
    }
    for (auto &t : writers)
        t.join();
    EXPECT_EQ(store->values(Hive::LocalMachine, u"Software\\Shared").size(),
              std::size_t{kWriters * kValues});
}

TEST_F(RegistryTest, AWriterKilledMidwayLosesNoCommittedChange) {
    store->createKey(Hive::LocalMachine, u"Software\\Crash");
    // The child reports each committed change over a pipe, and the parent counts 20 reports before
    // it kills the child with SIGKILL, which cannot be caught.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        // The child closes the read end and opens its own handle on the file.
        auto own = RegistryStore::open(dir.wide("state/registry.db"), sandboxFolders(dir));
        // The loop does not stop on its own while both the change and the pipe write succeed, so
        // the kill lands while changes are still being made.
        for (std::uint32_t i = 0; own; ++i) {
            std::u16string name = utf8ToUtf16("v" + std::to_string(i));
            if (own->setValue(Hive::LocalMachine, u"Software\\Crash", name, RegValue::dword(i)) !=
                RegStatus::Ok)
                break;
            char done = 1; // this change is committed
            if (write(pipeFds[1], &done, 1) != 1) break;
        }
        // _exit ends the child without running the exit handlers or destructors of its copy of the
        // test program.
        _exit(1);
    }
    close(pipeFds[1]);
    char done;
    int committed = 0;
    // Each byte read stands for a setValue that had already returned Ok.
    while (committed < 20 && read(pipeFds[0], &done, 1) == 1)
        ++committed;
    kill(child, SIGKILL);
    // Reaping the child makes sure it is gone before the file is reopened.
    waitpid(child, nullptr, 0);
    close(pipeFds[0]);
    ASSERT_EQ(committed, 20);

    auto again = reopen();
    ASSERT_TRUE(again);
    auto values = again->values(Hive::LocalMachine, u"Software\\Crash");
    // More than 20 values may exist, since the child can commit more changes before the kill
    // lands.
    EXPECT_GE(values.size(), 20u);
    for (std::uint32_t i = 0; i < 20; ++i) {
        RegValue v;
        ASSERT_EQ(again->queryValue(Hive::LocalMachine, u"Software\\Crash",
                                    utf8ToUtf16("v" + std::to_string(i)), v),
                  RegStatus::Ok);
        EXPECT_EQ(v.asDword(), i);
    }
    // After the crash the file still accepts changes.
    EXPECT_EQ(again->createKey(Hive::LocalMachine, u"Software\\After"), RegStatus::Ok);
}

TEST(RegistryStoreOpen, FailsCleanlyOnAFileThatIsNotAStore) {
    TempFolder dir;
    // 4096 bytes of one repeated character form no database, so open fails and fills the error
    // text.
    dir.write("junk.db", std::string(4096, 'j'));
    std::string error;
    EXPECT_FALSE(RegistryStore::open(dir.wide("junk.db"), sandboxFolders(dir), &error));
    EXPECT_FALSE(error.empty());
    // A folder that cannot be made (a file is in the way): the first change fails
    // with the reason, and nothing is made.
    dir.write("file", "x");
    // Opening succeeds because the file is made only by the first change; the blocked folder shows
    // up then.
    auto blocked = RegistryStore::open(dir.wide("file/sub/registry.db"), sandboxFolders(dir));
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->createKey(Hive::LocalMachine, u"Software\\Vorn"), RegStatus::StoreError);
    // The error text names the file's path.
    EXPECT_NE(blocked->lastError().find("file/sub/registry.db"), std::string::npos)
        << blocked->lastError();
    // A value under the folder-answered key, which needs no createKey, fails the same way.
    EXPECT_EQ(blocked->setValue(Hive::LocalMachine, kCurrentVersionKey, u"ProgramFilesDir",
                                RegValue::string(u"/srv")),
              RegStatus::StoreError);
    // The inner createKey fails, the callback returns false, and transaction reports Cancelled
    // rather than StoreError.
    EXPECT_EQ(blocked->transaction([&] {
        return blocked->createKey(Hive::LocalMachine, u"Software\\Vorn") == RegStatus::Ok;
    }),
              RegStatus::Cancelled);
    EXPECT_FALSE(blocked->keyExists(Hive::LocalMachine, u"Software\\Vorn"));
}

// The store's file is made by the first change only: reads, failed changes and a
// transaction that changes nothing leave no file behind.
TEST(RegistryStoreOpen, TheFileIsMadeByTheFirstChange) {
    TempFolder dir;
    const std::string file = dir.path("state/registry.db");
    auto store = RegistryStore::open(dir.wide("state/registry.db"), sandboxFolders(dir));
    ASSERT_TRUE(store);
    RegValue v;
    EXPECT_FALSE(store->keyExists(Hive::LocalMachine, u"Software\\Vorn"));
    // kCurrentVersionKey exists through folder answers alone, with nothing stored.
    EXPECT_TRUE(store->keyExists(Hive::LocalMachine, kCurrentVersionKey));
    ASSERT_EQ(store->queryValue(Hive::LocalMachine, kCurrentVersionKey, u"ProgramFilesDir", v),
              RegStatus::Ok);
    EXPECT_EQ(store->queryValue(Hive::LocalMachine, u"Software\\Vorn", u"x", v),
              RegStatus::NotFound);
    // Nothing is stored, so Software has no subkeys.
    EXPECT_TRUE(store->subKeys(Hive::LocalMachine, u"Software").empty());
    // With nothing stored, the listing of the shell folders key holds the two folder answers only.
    EXPECT_EQ(store->values(Hive::CurrentUser, kShellFoldersKey, true).size(), 2u);
    // With no stored levels, storedPath returns the path as given, trimmed of its trailing
    // separator.
    EXPECT_EQ(store->storedPath(Hive::LocalMachine, u"SOFTWARE\\Vorn\\"), u"SOFTWARE\\Vorn");
    // Changes that end in NotFound make no file.
    EXPECT_EQ(store->setValue(Hive::LocalMachine, u"Software\\Vorn", u"x", RegValue::dword(1)),
              RegStatus::NotFound);
    EXPECT_EQ(store->deleteKey(Hive::LocalMachine, u"Software\\Vorn"), RegStatus::NotFound);
    EXPECT_EQ(store->deleteValue(Hive::LocalMachine, u"Software", u"x"), RegStatus::NotFound);
    // A transaction whose callback changes nothing reports Ok yet writes nothing.
    EXPECT_EQ(store->transaction([] { return true; }), RegStatus::Ok);
    EXPECT_FALSE(std::filesystem::exists(file));

    // Setting a value under the folder-answered key is a real change, so it makes the file.
    ASSERT_EQ(store->setValue(Hive::LocalMachine, kCurrentVersionKey, u"ProgramFilesDir",
                              RegValue::string(u"/srv")),
              RegStatus::Ok);
    EXPECT_TRUE(std::filesystem::exists(file));
    // A fresh handle reads the stored value, which now wins over the folder answer.
    auto again = RegistryStore::open(dir.wide("state/registry.db"), sandboxFolders(dir));
    ASSERT_EQ(again->queryValue(Hive::LocalMachine, kCurrentVersionKey, u"ProgramFilesDir", v),
              RegStatus::Ok);
    EXPECT_EQ(v.text(), u"/srv");
}

// A store opened before another handle (regedit) made the file sees that file's
// keys, and its own changes, even inside a transaction, land in the same file.
TEST(RegistryStoreOpen, AStoreOpenedBeforeTheFileExistsUsesTheFileMadeLater) {
    TempFolder dir;
    // Both handles are opened while the file does not exist yet.
    auto early = RegistryStore::open(dir.wide("state/registry.db"), sandboxFolders(dir));
    auto waiting = RegistryStore::open(dir.wide("state/registry.db"), sandboxFolders(dir));
    ASSERT_TRUE(early && waiting);
    EXPECT_FALSE(early->keyExists(Hive::LocalMachine, u"Software\\Editor"));
    {
        // The editor makes the file by its first change and is closed at the end of the block.
        auto editor = RegistryStore::open(dir.wide("state/registry.db"), sandboxFolders(dir));
        ASSERT_EQ(editor->createKey(Hive::LocalMachine, u"Software\\Editor"), RegStatus::Ok);
    }
    // early now reads the file that was made after it was opened.
    EXPECT_TRUE(early->keyExists(Hive::LocalMachine, u"Software\\Editor"));
    ASSERT_EQ(early->setValue(Hive::LocalMachine, u"Software\\Editor", u"v", RegValue::dword(7)),
              RegStatus::Ok);
    // waiting's first change happens inside a transaction, and both of its changes must land in
    // the file the editor made.
    EXPECT_EQ(waiting->transaction([&] {
        return waiting->createKey(Hive::LocalMachine, u"Software\\Waiting") == RegStatus::Ok &&
               waiting->setValue(Hive::LocalMachine, u"Software\\Editor", u"w",
                                 RegValue::dword(8)) == RegStatus::Ok;
    }),
              RegStatus::Ok);
    // A cancelled transaction leaves nothing behind on this handle either.
    EXPECT_EQ(waiting->transaction([&] {
        waiting->createKey(Hive::LocalMachine, u"Software\\Dropped");
        return false;
    }),
              RegStatus::Cancelled);

    auto reader = RegistryStore::open(dir.wide("state/registry.db"), sandboxFolders(dir));
    // A separate reader sees early's value and waiting's value side by side in the one file.
    EXPECT_EQ(reader->values(Hive::LocalMachine, u"Software\\Editor"),
              (std::vector<std::pair<std::u16string, RegValue>>{{u"v", RegValue::dword(7)},
                                                                {u"w", RegValue::dword(8)}}));
    EXPECT_TRUE(reader->keyExists(Hive::LocalMachine, u"Software\\Waiting"));
    EXPECT_FALSE(reader->keyExists(Hive::LocalMachine, u"Software\\Dropped"));
}

// Too deep a path, or names that are not valid UTF-16, name no key.
TEST_F(RegistryTest, PathsTheStoreRefuses) {
    // levels(n) builds n levels named k, each followed by a separator; the trailing separator is
    // trimmed, as in the first test.
    auto levels = [](std::size_t count) {
        std::u16string path;
        for (std::size_t i = 0; i < count; ++i)
            path += u"k\\";
        return path;
    };
    // A lone high surrogate, which is not valid UTF-16.
    const std::u16string lone(1, char16_t(0xDBFF));
    EXPECT_EQ(store->createKey(Hive::LocalMachine, levels(kMaxKeyDepth)), RegStatus::Ok);
    EXPECT_EQ(store->createKey(Hive::LocalMachine, levels(kMaxKeyDepth + 1)), RegStatus::BadName);
    // ClassesRoot adds the two levels Software and Classes, so kMaxKeyDepth - 1 levels become
    // kMaxKeyDepth + 1 and are refused.
    EXPECT_EQ(store->createKey(Hive::ClassesRoot, levels(kMaxKeyDepth - 1)), RegStatus::BadName);
    EXPECT_EQ(store->createKey(Hive::LocalMachine, u"k\\" + lone), RegStatus::BadName);
    // Value names are checked for valid UTF-16 as well.
    EXPECT_EQ(store->setValue(Hive::LocalMachine, u"k", lone, RegValue::dword(1)),
              RegStatus::BadName);
    EXPECT_EQ(
        store->setValue(Hive::LocalMachine, levels(kMaxKeyDepth + 1), u"v", RegValue::dword(1)),
        RegStatus::BadName);
    // Two separators and nothing else trim to the root, which deleteKey refuses, as with the empty
    // path.
    EXPECT_EQ(store->deleteKey(Hive::LocalMachine, u"\\\\"), RegStatus::BadName);
    // Only the chain of k keys was made; the refused paths left no second child.
    EXPECT_EQ(store->subKeys(Hive::LocalMachine, u"k"), std::vector<std::u16string>{u"k"});
}

// A store written in the earlier layout (each key row with its whole folded
// path and its parent's, each value under its key's path) is converted when
// opened and reads as before; the old tables are gone.
TEST(RegistryStoreOpen, AStoreOfTheEarlierLayoutIsConvertedAndReadsTheSame) {
    TempFolder dir;
    // The folder is made by hand because SQLite creates the file but not its folder.
    std::filesystem::create_directories(dir.path("state"));
    {
        SqliteDb db;
        ASSERT_EQ(
            db.open(dir.path("state/registry.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE),
            SQLITE_OK);
        // In the old layout each key row holds its hive, its folded path, its parent's folded path
        // and its stored name, and each value row holds its key's folded path; rows go in child
        // first, so conversion cannot depend on parents coming first, and the value with an empty
        // key path sits at the hive root.
        ASSERT_EQ(
            db.exec("CREATE TABLE keys(hive INTEGER NOT NULL, fold TEXT NOT NULL, parent TEXT "
                    "NOT NULL, name TEXT NOT NULL, PRIMARY KEY(hive, fold));"
                    "CREATE INDEX keys_parent ON keys(hive, parent);"
                    "CREATE TABLE vals(hive INTEGER NOT NULL, key TEXT NOT NULL, fold TEXT NOT "
                    "NULL, name TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, "
                    "PRIMARY KEY(hive, key, fold));"
                    "INSERT INTO keys VALUES(0, 'software\\vorn\\vrd', 'software\\vorn', 'VRD');"
                    "INSERT INTO keys VALUES(0, 'software', '', 'SOFTWARE');"
                    "INSERT INTO keys VALUES(0, 'software\\vorn', 'software', 'Vorn');"
                    "INSERT INTO keys VALUES(1, 'software', '', 'Software');"
                    "INSERT INTO vals VALUES(0, 'software\\vorn\\vrd', 'count', 'Count', 4, "
                    "x'2a000000');"
                    "INSERT INTO vals VALUES(0, '', 'top', 'Top', 1, x'41000000');"
                    "INSERT INTO vals VALUES(1, 'software', 'lang', 'Lang', 4, x'04080000');"),
            SQLITE_OK)
            << db.error();
    }
    auto store = RegistryStore::open(dir.wide("state/registry.db"), sandboxFolders(dir));
    ASSERT_TRUE(store);
    // The stored case of each level comes from the old name column.
    EXPECT_EQ(store->storedPath(Hive::LocalMachine, u"software\\VORN\\vrd"),
              u"SOFTWARE\\Vorn\\VRD");
    EXPECT_EQ(store->subKeys(Hive::LocalMachine, u"Software"),
              std::vector<std::u16string>{u"Vorn"});
    RegValue v;
    ASSERT_EQ(store->queryValue(Hive::LocalMachine, u"Software\\Vorn\\VRD", u"COUNT", v),
              RegStatus::Ok);
    EXPECT_EQ(v.asDword(), 42u);
    // An empty path reaches the value stored at the hive root, and hive 0 rows read back under
    // LocalMachine.
    ASSERT_EQ(store->queryValue(Hive::LocalMachine, u"", u"top", v), RegStatus::Ok);
    EXPECT_EQ(v.text(), u"A");
    ASSERT_EQ(store->queryValue(Hive::CurrentUser, u"Software", u"Lang", v), RegStatus::Ok);
    EXPECT_EQ(v.asDword(), 0x804u);
    // The hives stay apart after conversion: CurrentUser has Software but no Vorn.
    EXPECT_FALSE(store->keyExists(Hive::CurrentUser, u"Software\\Vorn"));
    // Changes go on in the new layout, and a second opening converts nothing.
    ASSERT_EQ(store->createKey(Hive::LocalMachine, u"Software\\Vorn\\VRD\\Sub"), RegStatus::Ok);
    // Deleting Vorn takes the converted VRD and the new Sub with it.
    EXPECT_EQ(store->deleteKey(Hive::LocalMachine, u"software\\vorn"), RegStatus::Ok);
    auto again = RegistryStore::open(dir.wide("state/registry.db"), sandboxFolders(dir));
    ASSERT_TRUE(again);
    // Opening again must not bring back old rows: Software remains with no subkeys.
    EXPECT_EQ(again->subKeys(Hive::LocalMachine, u"Software"), std::vector<std::u16string>{});
    EXPECT_TRUE(again->keyExists(Hive::LocalMachine, u"Software"));
    SqliteDb db;
    ASSERT_EQ(db.open(dir.path("state/registry.db"), SQLITE_OPEN_READONLY), SQLITE_OK);
    // The old keys and vals tables must be gone from the schema.
    Statement tables(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('keys', 'vals')");
    ASSERT_EQ(tables.step(), SQLITE_ROW);
    EXPECT_EQ(tables.integer(0), 0);
}
