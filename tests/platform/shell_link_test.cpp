/*
 * Checks how a link's file name maps to a desktop launcher file, the exact launcher text built
 * from a ShellLink, and that quoted arguments keep their word boundaries in the Exec line. It also
 * checks how saveShellLink writes the file and reports errors. As the expected texts show, the
 * ShellLink fields are target, working folder, comment and arguments, followed by optional icon,
 * categories and window class.
 */
#include "platform/shell_link.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace vorn::platform;
using vorn::platform::test::TempFolder;

TEST(ShellLink, LauncherFileNames) {
    struct Case {
        std::u16string link, launcher;
    };
    // A trailing .lnk in any case becomes .desktop; any other name, including one with .lnk
    // earlier in it, gets .desktop appended.
    const Case cases[] = {
        {u"/d/Tool.lnk", u"/d/Tool.desktop"},       {u"/d/Tool.LNK", u"/d/Tool.desktop"},
        {u"/d/Run;Now.lnk", u"/d/Run;Now.desktop"}, {u"/d/Tool", u"/d/Tool.desktop"},
        {u"/d/a.lnk.txt", u"/d/a.lnk.txt.desktop"}, {u"/d/.lnk", u"/d/.desktop"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(launcherPathFor(c.link), c.launcher);
}

TEST(ShellLink, LauncherTextQuotesTheTarget) {
    // The target holds a space, quotes, a dollar sign, backticks, a percent sign and a trailing
    // backslash, which together exercise every escape.
    ShellLink link{u"/opt/Vorn VRD/bin/tool \"x\" $HOME `a` 100%\\", u"/opt/Vorn VRD/bin", u"",
                   u""};
    std::string text = launcherText(u"试验机.lnk", link);
    // Inside the quoted target, a double quote, dollar sign, backtick or backslash gets a
    // backslash in front; every backslash is then doubled again for the file's string value, and %
    // becomes %%, so a quote ends as two backslashes and a quote, and a backslash as four. Name
    // drops .lnk.
    EXPECT_EQ(text,
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=试验机\n"
              "Exec=\"/opt/Vorn VRD/bin/tool \\\\\"x\\\\\" \\\\$HOME \\\\`a\\\\` 100%%\\\\\\\\\"\n"
              "Path=/opt/Vorn VRD/bin\n"
              "Terminal=false\n");
    // An empty working folder leaves out Path, the comment becomes Comment, and the arguments are
    // split into words that are quoted one by one.
    ShellLink withArgs{u"/bin/tool", u"", u"A tool", u"-v \"two words\""};
    EXPECT_EQ(launcherText(u"T", withArgs), "[Desktop Entry]\nType=Application\nName=T\n"
                                            "Comment=A tool\n"
                                            "Exec=\"/bin/tool\" \"-v\" \"two words\"\n"
                                            "Terminal=false\n");
    ShellLink inMenu{u"/opt/V/bin/change", u"/opt/V/bin",           u"",      u"",
                     u"vorntest",          u"Science;Engineering;", u"change"};
    // When set, Icon, Categories and StartupWMClass follow Path in that order.
    EXPECT_EQ(launcherText(u"Calc.lnk", inMenu), "[Desktop Entry]\nType=Application\nName=Calc\n"
                                                 "Exec=\"/opt/V/bin/change\"\n"
                                                 "Path=/opt/V/bin\n"
                                                 "Icon=vorntest\n"
                                                 "Categories=Science;Engineering;\n"
                                                 "StartupWMClass=change\n"
                                                 "Terminal=false\n");
}

// A word quoted for the arguments comes back as that one word in the Exec line, however
// it is made: a folder named with quotes cannot add options of its own.
TEST(ShellLink, QuotedArgumentsStayOneWord) {
    struct Case {
        const char16_t *word;
        const char *exec; // the Exec line's value for "/bin/setup --dir WORD"
    };
    const Case cases[] = {
        {u"/opt/inst\" --remove-data --log \"x/",
         "\"/bin/setup\" \"--dir\" \"/opt/inst\\\\\" --remove-data --log \\\\\"x/\""},
        {u"C:\\dir\\", "\"/bin/setup\" \"--dir\" \"C:\\\\\\\\dir\\\\\\\\\""},
        {u"two words", "\"/bin/setup\" \"--dir\" \"two words\""},
        {u"", "\"/bin/setup\" \"--dir\" \"\""},
    };
    for (const Case &c : cases) {
        // The word is quoted and placed after --dir, and the launcher's Exec line must hold it as
        // one quoted word.
        ShellLink link{u"/bin/setup", u"", u"", u"--dir " + quoteArgument(c.word)};
        const std::string text = launcherText(u"U", link);
        EXPECT_NE(text.find(std::string("\nExec=") + c.exec + "\n"), std::string::npos) << text;
    }
}

TEST(ShellLink, SavesAnExecutableValidLauncherAndReplacesAnOldOne) {
    TempFolder dir;
    dir.write("Tool.desktop", "old content");
    ShellLink link{dir.wide("bin/tool.exe"), dir.wide("bin"), u"", u""};
    // saveShellLink returns 0 on success and writes the .desktop file in place of the .lnk name,
    // replacing the old file.
    ASSERT_EQ(saveShellLink(dir.wide("Tool.lnk"), link), 0);
    std::string text = dir.read("Tool.desktop");
    EXPECT_EQ(text, launcherText(u"Tool.lnk", link));
    struct stat st {};
    ASSERT_EQ(stat(dir.path("Tool.desktop").c_str(), &st), 0);
    // The launcher must be executable by its owner.
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    // Only the launcher is left in the folder: no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    // The external validator runs only when it is installed.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        std::string command = "desktop-file-validate '" + dir.path("Tool.desktop") + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

TEST(ShellLink, UnwritableFolderReportsTheError) {
    TempFolder dir;
    dir.write("file", "x"); // a file where the folder should be
    ShellLink link{u"/bin/true", u"/bin", u"", u""};
    // Failures come back as errno values: ENOTDIR when a file blocks the folder, and ENOENT when
    // the folder is missing, since it is not created.
    EXPECT_EQ(saveShellLink(dir.wide("file/Tool.lnk"), link), ENOTDIR);
    EXPECT_EQ(saveShellLink(dir.wide("missing/Tool.lnk"), link), ENOENT);
}
