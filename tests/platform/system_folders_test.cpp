/*
 * Checks how SystemFolders and languageFromEnvironment read an environment given as a lookup
 * function, so no real variables are touched. Per-user folders derive from HOME, XDG variables and
 * TMPDIR, while machine-wide ones sit under an optional VORN_SYSTEM_ROOT. Every folder comes back
 * with a trailing separator.
 */
#include "platform/system_folders.h"
#include "platform/text_encoding.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <map>

using namespace vorn::platform;

namespace {

// The map is captured by value; names missing from it read as unset.
EnvironmentLookup fakeEnvironment(std::map<std::string, std::string> vars) {
    return [vars](const std::string &name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// Converts to UTF-8 so that failures print readable text.
std::string u8(const std::u16string &s) {
    return utf16ToUtf8(s);
}

} // namespace

TEST(SystemFolders, LanguageFromTheFirstLocaleVariableSet) {
    struct Case {
        std::map<std::string, std::string> env;
        Language expected;
    };
    // LC_ALL and LC_MESSAGES each win over LANG; any zh locale, zh_TW included, gives Chinese,
    // anything else gives English, and nothing set gives English.
    const Case cases[] = {
        {{}, Language::English},
        {{{"LANG", "zh_CN.UTF-8"}}, Language::Chinese},
        {{{"LANG", "en_US.UTF-8"}}, Language::English},
        {{{"LC_ALL", "C"}, {"LANG", "zh_CN.UTF-8"}}, Language::English},
        {{{"LC_MESSAGES", "zh_TW"}, {"LANG", "de_DE"}}, Language::Chinese},
        {{{"LC_ALL", ""}, {"LANG", "zh_CN"}}, Language::Chinese}, // empty counts as unset
    };
    for (const Case &c : cases) {
        EXPECT_EQ(languageFromEnvironment(fakeEnvironment(c.env)), c.expected);
    }
}

TEST(SystemFolders, PerUserLocationsFollowXdg) {
    // false selects per-user locations; with only HOME set, data and state fall under HOME/.local
    // and temp under /tmp.
    SystemFolders defaults(fakeEnvironment({{"HOME", "/home/ann"}}), false);
    EXPECT_EQ(u8(defaults.tempFolder()), "/tmp/");
    EXPECT_EQ(u8(defaults.fontFolder()), "/home/ann/.local/share/fonts/");
    EXPECT_EQ(u8(defaults.iconFolder()), "/home/ann/.local/share/icons/");
    EXPECT_EQ(u8(defaults.modulesFolder()), "/home/ann/.local/share/vorn/modules/");
    EXPECT_EQ(u8(defaults.programBaseFolder()), "/home/ann/.local/opt/");
    EXPECT_EQ(u8(defaults.programMenuFolder()), "/home/ann/.local/share/applications/");
    EXPECT_EQ(u8(defaults.desktopFolder()), "/home/ann/Desktop/");
    EXPECT_EQ(u8(defaults.stateFolder()), "/home/ann/.local/state/vorn/");
    EXPECT_EQ(u8(defaults.registryFile()), "/home/ann/.local/state/vorn/registry.db");

    // XDG_DATA_HOME ends in a separator, and the expected paths show that it is not doubled.
    SystemFolders redirected(fakeEnvironment({{"HOME", "/home/ann"},
                                              {"TMPDIR", "/sandbox/tmp"},
                                              {"XDG_DATA_HOME", "/sandbox/data/"},
                                              {"XDG_STATE_HOME", "/sandbox/state"},
                                              {"XDG_DESKTOP_DIR", "/sandbox/desk"}}),
                             false);
    EXPECT_EQ(u8(redirected.tempFolder()), "/sandbox/tmp/");
    EXPECT_EQ(u8(redirected.fontFolder()), "/sandbox/data/fonts/");
    EXPECT_EQ(u8(redirected.iconFolder()), "/sandbox/data/icons/");
    EXPECT_EQ(u8(redirected.programMenuFolder()), "/sandbox/data/applications/");
    EXPECT_EQ(u8(redirected.desktopFolder()), "/sandbox/desk/");
    EXPECT_EQ(u8(redirected.stateFolder()), "/sandbox/state/vorn/");
}

TEST(SystemFolders, DesktopFromUserDirsFile) {
    test::TempFolder config;
    // The desktop comes from XDG_DESKTOP_DIR in user-dirs.dirs under XDG_CONFIG_HOME, with $HOME
    // expanded; the comment line and the other entries are ignored.
    config.write("user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                   "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                                   "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    SystemFolders folders(
        fakeEnvironment({{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", config.path()}}), false);
    EXPECT_EQ(u8(folders.desktopFolder()), "/home/ann/Schreibtisch/");
}

TEST(SystemFolders, MachineWideLocationsUnderTheSystemRoot) {
    // A root with or without a trailing separator gives the same prefix; the empty entry leaves
    // the variable unset, so paths start at /.
    for (const std::string root : {"", "/sandbox/root", "/sandbox/root/"}) {
        std::map<std::string, std::string> env{{"HOME", "/root"}};
        if (!root.empty()) env["VORN_SYSTEM_ROOT"] = root;
        SystemFolders folders(fakeEnvironment(env), true);
        const std::string r = root.empty() ? "" : "/sandbox/root";
        EXPECT_EQ(u8(folders.fontFolder()), r + "/usr/local/share/fonts/");
        EXPECT_EQ(u8(folders.iconFolder()), r + "/usr/local/share/icons/");
        EXPECT_EQ(u8(folders.modulesFolder()), r + "/usr/local/lib/vorn/modules/");
        EXPECT_EQ(u8(folders.programBaseFolder()), r + "/opt/");
        EXPECT_EQ(u8(folders.programMenuFolder()), r + "/usr/local/share/applications/");
        EXPECT_EQ(u8(folders.stateFolder()), r + "/var/lib/vorn/");
        // The desktop stays per-user, taken from HOME, even in machine-wide mode.
        EXPECT_EQ(u8(folders.desktopFolder()), "/root/Desktop/");
    }
}
