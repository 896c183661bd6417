/*
 * Tests for removeTree, which deletes a folder tree and can report each step to a callback. Each
 * test builds its tree inside a TempFolder. OutsideData keeps files outside the tree that links
 * inside it point to, and expectIntact checks afterwards that those files are untouched. The tests
 * show the rules removeTree follows. Links are removed, never followed. A missing path gives
 * ENOENT and a plain file gives ENOTDIR. The removal never crosses into another mounted file
 * system, and the system root is refused with EBUSY.
 */
#include "platform/folder_tree.h"
#include "platform/system.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorn::platform;
using vorn::platform::test::TempFolder;

namespace {

// Data outside the tree that links inside it point to.
struct OutsideData {
    // The outside folder whose contents must outlive every removal in a test.
    TempFolder dir;
    OutsideData() {
        dir.write("keep.txt", "keep");
        mkdir(dir.path("data").c_str(), 0755);
        dir.write("data/precious.txt", "precious");
    }
    // Called after each removal; a removal that followed any link would have deleted one of these
    // two files.
    void expectIntact() const {
        EXPECT_EQ(dir.read("keep.txt"), "keep");
        EXPECT_EQ(dir.read("data/precious.txt"), "precious");
    }
};

} // namespace

// The tree holds every kind of entry that could lead a removal astray: links to a file and to a
// folder, a link ending in '/', a relative link that climbs out, a dangling link and a FIFO.
TEST(RemoveTree, RemovesLinksInsideWithoutTouchingTheirTargets) {
    OutsideData outside;
    TempFolder dir;
    const std::string root = dir.path("root");
    for (const char *folder : {"root", "root/sub", "root/sub/deeper"})
        mkdir(dir.path(folder).c_str(), 0755);
    dir.write("root/a.txt", "a");
    dir.write("root/sub/deeper/c.txt", "c");
    symlink(outside.dir.path("keep.txt").c_str(), (root + "/fileLink").c_str());
    symlink(outside.dir.path("data").c_str(), (root + "/sub/folderLink").c_str());
    symlink(outside.dir.path("data/").c_str(), (root + "/sub/slashLink").c_str());
    // From root/sub/deeper, "../../../" resolves to dir itself, the folder holding root, so
    // following this link would delete the whole test folder.
    symlink("../../../", (root + "/sub/deeper/up").c_str());
    symlink("/nowhere/at/all", (root + "/dangling").c_str());
    mkfifo((root + "/pipe").c_str(), 0600);

    // Steps other than FolderOpened record the entry's name, so the count of folders and the order
    // of names can be checked separately.
    std::vector<std::u16string> entries;
    int folders = 0;
    const int result =
        removeTree(dir.wide("root/"), [&](TreeStep step, const std::u16string &name) {
            if (step == TreeStep::FolderOpened)
                ++folders;
            else
                entries.push_back(name);
        });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(pathExists(dir.wide("root")));
    outside.expectIntact();
    // Three folders are opened: root, sub and deeper. Links to folders are removed as entries and
    // never opened.
    EXPECT_EQ(folders, 3);
    // Each folder's names come in sorted order. A subfolder's contents follow right after its own
    // name and before its next sibling, so "deeper" is followed by c.txt and up, then folderLink.
    EXPECT_EQ(entries, (std::vector<std::u16string>{u"a.txt", u"dangling", u"fileLink", u"pipe",
                                                    u"sub", u"deeper", u"c.txt", u"up",
                                                    u"folderLink", u"slashLink"}));
}

// The path given is the thing to remove: a link to a folder, a file or nothing at all.
TEST(RemoveTree, TheFolderItself) {
    OutsideData outside;
    TempFolder dir;
    symlink(outside.dir.path("data").c_str(), dir.path("linkToFolder").c_str());
    dir.write("file", "x");
    struct Case {
        const char *what, *path;
        int result;
        bool gone;
    } const cases[] = {
        {"a link: only the link goes", "linkToFolder", 0, true},
        {"a link written with '/'", "linkToFolder/", 0, true},
        {"a file", "file", ENOTDIR, false},
        {"missing", "none", ENOENT, true},
    };
    for (const Case &c : cases) {
        // The first link case deletes the link, so it is made again before every case whose path
        // starts with "linkToFolder".
        if (std::string(c.path).rfind("linkToFolder", 0) == 0)
            symlink(outside.dir.path("data").c_str(), dir.path("linkToFolder").c_str());
        EXPECT_EQ(removeTree(dir.wide(c.path)), c.result) << c.what;
        // "gone" means nothing exists at the path afterwards, which is true for the missing case
        // as well.
        EXPECT_EQ(pathExists(dir.wide(c.path)), !c.gone) << c.what;
        outside.expectIntact();
    }
}

// Mounting a tmpfs needs root, so the test skips when it is not running as root or when the mount
// fails.
TEST(RemoveTree, NeverEntersAnotherFileSystem) {
    TempFolder dir;
    mkdir(dir.path("root").c_str(), 0755);
    mkdir(dir.path("root/mounted").c_str(), 0755);
    dir.write("root/a.txt", "a");
    if (geteuid() != 0 ||
        mount("tmpfs", dir.path("root/mounted").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "mounting is not allowed here";
    dir.write("root/mounted/other.txt", "other");

    // The call fails as a whole, yet the file on the mounted file system survives. Its sibling
    // a.txt is still removed.
    EXPECT_NE(removeTree(dir.wide("root")), 0);
    EXPECT_EQ(dir.read("root/mounted/other.txt"), "other");
    EXPECT_FALSE(pathExists(dir.wide("root/a.txt")));
    // A lazy unmount lets TempFolder delete the folders even if the mount is still busy.
    umount2(dir.path("root/mounted").c_str(), MNT_DETACH);
}

TEST(RemoveTree, RefusesTheSystemRoot) {
    // Tried inside a chroot, so that a removal that went wrong could only empty the
    // throw-away folder.
    TempFolder dir;
    dir.write("survivor", "still here");
    mkdir(dir.path("sub").c_str(), 0755);
    // fork keeps the chroot confined to the child, so the test process keeps its own root.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 200 tells the parent that chroot or chdir failed, and the parent turns it into
        // a skip.
        if (chroot(dir.path().c_str()) != 0 || chdir("/") != 0) _exit(200);
        // Both "/" and "/sub/.." name the root, so both must be refused with EBUSY; exit code 0
        // means both were.
        _exit(removeTree(u"/") == EBUSY && removeTree(u"/sub/..") == EBUSY ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 200) GTEST_SKIP() << "chroot is not allowed here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("survivor"), "still here");
    // The file and the folder still in place show that neither call removed anything.
    EXPECT_TRUE(isFolder(dir.wide("sub")));
}
