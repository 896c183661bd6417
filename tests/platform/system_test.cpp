/*
 * Checks the platform's file, folder, program, library and process helpers against the real file
 * system and loader. The helpers report 0 or an errno value, directly or through an out-parameter,
 * and the tests cover the expected error for each failing case. Library tests rely on a probe
 * library built beside the test program. The unload test depends on no earlier test having loaded
 * that probe to stay.
 */
#include "platform/system.h"
#include "temp_folder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vorn::platform;
using vorn::platform::test::TempFolder;

TEST(Files, CopyWithAndWithoutOverwrite) {
    TempFolder dir;
    dir.write("a.txt", "new");
    // The source gets mode 0640 and an old fixed modification time, so the copy can be checked for
    // both.
    chmod(dir.path("a.txt").c_str(), 0640);
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, dir.path("a.txt").c_str(), old, 0);
    dir.write("b.txt", "old");

    // FailIfExists refuses an existing destination with EEXIST and leaves it untouched.
    EXPECT_EQ(copyFile(dir.wide("a.txt"), dir.wide("b.txt"), CopyMode::FailIfExists), EEXIST);
    EXPECT_EQ(dir.read("b.txt"), "old");
    EXPECT_EQ(copyFile(dir.wide("a.txt"), dir.wide("b.txt"), CopyMode::Overwrite), 0);
    EXPECT_EQ(dir.read("b.txt"), "new");
    EXPECT_EQ(copyFile(dir.wide("a.txt"), dir.wide("c.txt"), CopyMode::FailIfExists), 0);
    EXPECT_EQ(dir.read("c.txt"), "new");
    struct stat st {};
    ASSERT_EQ(stat(dir.path("c.txt").c_str(), &st), 0);
    // The copy keeps the permission bits and the modification time.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

    struct Case {
        const char *what, *from, *to;
        int error;
    };
    // An empty name is the temp folder itself, so copying it fails with EISDIR.
    const Case failures[] = {
        {"missing source", "none", "d.txt", ENOENT},
        {"folder as source", "", "d.txt", EISDIR},
        {"destination folder missing", "a.txt", "no/d.txt", ENOENT},
        {"file in the way of the folder", "a.txt", "b.txt/d.txt", ENOTDIR},
    };
    for (const Case &c : failures) {
        // Each failure gives the same error in either mode.
        for (CopyMode mode : {CopyMode::Overwrite, CopyMode::FailIfExists})
            EXPECT_EQ(copyFile(dir.wide(c.from), dir.wide(c.to), mode), c.error) << c.what;
    }
    // Only a.txt, b.txt and c.txt remain, so failed and overwriting copies left no temporary
    // files.
    EXPECT_EQ(listFolder(dir.wide()).size(), 3u); // no temporary files left
}

TEST(Files, FoldersCreateListRemove) {
    TempFolder dir;
    // createFolder makes a single level: EEXIST if it is already there, ENOENT if the parent is
    // missing.
    EXPECT_EQ(createFolder(dir.wide("sub")), 0);
    EXPECT_EQ(createFolder(dir.wide("sub")), EEXIST);
    EXPECT_EQ(createFolder(dir.wide("x/y")), ENOENT);
    // createFolderPath makes every level, accepts a trailing separator and succeeds on a path that
    // already exists.
    EXPECT_EQ(createFolderPath(dir.wide("deep/er/est/")), 0);
    EXPECT_EQ(createFolderPath(dir.wide("deep/er")), 0); // already there
    dir.write("file", "x");
    EXPECT_EQ(createFolderPath(dir.wide("file/below")), ENOTDIR);
    EXPECT_TRUE(isFolder(dir.wide("deep/er/est")));

    int error = -1;
    auto entries = listFolder(dir.wide(), &error);
    EXPECT_EQ(error, 0);
    // The three entries deep, file and sub come back in name order.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, u"deep");
    EXPECT_EQ(entries[0].kind, EntryKind::Folder);
    EXPECT_EQ(entries[1].name, u"file");
    EXPECT_EQ(entries[1].kind, EntryKind::File);
    listFolder(dir.wide("none"), &error);
    EXPECT_EQ(error, ENOENT);

    // removeFolder removes only an empty folder.
    EXPECT_EQ(removeFolder(dir.wide("deep")), ENOTEMPTY);
    EXPECT_EQ(removeFolder(dir.wide("sub")), 0);
    EXPECT_FALSE(pathExists(dir.wide("sub")));
    EXPECT_EQ(deleteFile(dir.wide("file")), 0);
    // A second delete reports ENOENT.
    EXPECT_EQ(deleteFile(dir.wide("file")), ENOENT);
    dir.write("m1", "moved");
    EXPECT_EQ(moveFile(dir.wide("m1"), dir.wide("deep/m2")), 0);
    EXPECT_EQ(dir.read("deep/m2"), "moved");
}

TEST(Files, ListingTellsLinksAndPipesApart) {
    TempFolder dir;
    mkdir(dir.path("folder").c_str(), 0755);
    dir.write("file", "x");
    symlink(dir.path("folder").c_str(), dir.path("linkToFolder").c_str());
    symlink(dir.path("file").c_str(), dir.path("linkToFile").c_str());
    mkfifo(dir.path("pipe").c_str(), 0600);
    // Links are reported as Link, not as the kind of their target, and the pipe as Other.
    std::vector<std::pair<std::u16string, EntryKind>> kinds;
    for (const FolderEntry &entry : listFolder(dir.wide()))
        kinds.emplace_back(entry.name, entry.kind);
    EXPECT_EQ(kinds,
              (std::vector<std::pair<std::u16string, EntryKind>>{{u"file", EntryKind::File},
                                                                 {u"folder", EntryKind::Folder},
                                                                 {u"linkToFile", EntryKind::Link},
                                                                 {u"linkToFolder", EntryKind::Link},
                                                                 {u"pipe", EntryKind::Other}}));
    // A pipe is refused at once instead of waiting for a writer.
    EXPECT_EQ(copyFile(dir.wide("pipe"), dir.wide("copy"), CopyMode::Overwrite), EINVAL);
    // The refused copy made no destination file.
    EXPECT_FALSE(pathExists(dir.wide("copy")));
}

TEST(Program, OwnPathAndCurrentDirectory) {
    // programFolder ends with a separator and is a prefix of programPath.
    EXPECT_EQ(programFolder().back(), u'/');
    EXPECT_EQ(programPath().substr(0, programFolder().size()), programFolder());
    EXPECT_NE(programPath().find(u"platform_tests"), std::u16string::npos);
    TempFolder dir;
    std::u16string before = currentDirectory();
    ASSERT_EQ(setCurrentDirectory(dir.wide()), 0);
    // currentDirectory returns the resolved path with a trailing separator, so it is compared with
    // the canonical temp path.
    EXPECT_EQ(utf16ToUtf8(currentDirectory()),
              std::filesystem::canonical(dir.path()).string() + "/");
    EXPECT_EQ(setCurrentDirectory(dir.wide("none")), ENOENT);
    // Restoring the old directory keeps later tests from running inside this temp folder.
    setCurrentDirectory(before);
}

TEST(Libraries, LoadByWindowsStyleNameFromTheProgramFolder) {
    // libraryFileName adds a lib prefix and swaps a .dll ending in any case for .so, or appends
    // .so when there is none.
    EXPECT_EQ(libraryFileName(u"vornFendra.dll"), u"libvornFendra.so");
    EXPECT_EQ(libraryFileName(u"Tools.DLL"), u"libTools.so");
    EXPECT_EQ(libraryFileName(u"plain"), u"libplain.so");

    // The probe loads both by its Windows-style name, found in the program folder, and by full
    // path; vornProbeAnswer must return 42 and an absent symbol yields nullptr.
    for (const std::u16string &name :
         {std::u16string(u"vornPlatformProbe.dll"), programFolder() + u"libvornPlatformProbe.so"}) {
        std::string error;
        auto library = loadLibraryByName(name, &error);
        ASSERT_TRUE(library) << error;
        auto answer = library->function<int (*)()>("vornProbeAnswer");
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(library->symbol("DllRegisterServer"), nullptr);
    }
    std::string error;
    // A missing library fails with error text, and a file that is not a shared object fails to
    // load.
    EXPECT_FALSE(loadLibraryByName(u"noSuchModule.dll", &error));
    EXPECT_FALSE(error.empty());
    TempFolder dir;
    dir.write("libbroken.so", "not an ELF file");
    EXPECT_FALSE(loadLibrary(dir.wide("libbroken.so")));
}

// A library loaded to stay keeps its code mapped after its Library object is gone;
// an ordinary one is unloaded with it.
TEST(Libraries, UnloadWithTheObjectOrAtExit) {
    const std::string file = utf16ToUtf8(programFolder() + u"libvornPlatformProbe.so");
    // RTLD_NOLOAD returns a handle only if the library is already mapped; closing it drops the
    // extra reference that the check added.
    const auto mapped = [&file] {
        void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    };
    ASSERT_FALSE(mapped()) << "an earlier test left the probe loaded";
    // The returned Library object is destroyed at the end of this statement, which unloads the
    // probe.
    ASSERT_TRUE(loadLibraryByName(u"vornPlatformProbe.dll"));
    EXPECT_FALSE(mapped());
    // With AtExit the probe stays mapped after its object is gone, for the rest of the process.
    ASSERT_TRUE(loadLibraryByName(u"vornPlatformProbe.dll", nullptr, LibraryUnload::AtExit));
    EXPECT_TRUE(mapped());
}

TEST(Processes, RunAndWait) {
    struct Case {
        std::u16string program;
        std::vector<std::u16string> args;
        int startError, exitCode;
    };
    // The second case finds sh through PATH and passes two words as one argument in $0; a process
    // killed by signal 9 reports 128 + 9 = 137; a program that cannot start gives ENOENT as
    // startError and -1 as exitCode.
    const Case cases[] = {
        {u"/bin/sh", {u"-c", u"exit 3"}, 0, 3},
        {u"sh", {u"-c", u"test \"$0\" = 'two words'", u"two words"}, 0, 0}, // PATH lookup
        {u"sh", {u"-c", u"kill -9 $$"}, 0, 128 + 9},
        {u"/no/such/program", {}, ENOENT, -1},
    };
    for (const Case &c : cases) {
        ProcessResult r = runProcessAndWait(c.program, c.args);
        EXPECT_EQ(r.startError, c.startError) << utf16ToUtf8(c.program);
        EXPECT_EQ(r.exitCode, c.exitCode) << utf16ToUtf8(c.program);
    }
}
