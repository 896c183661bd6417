/*
 * Resolves the installer's folders and interface language from an environment lookup, so that
 * tests can pass any lookup in place of the process environment. Each SystemFolders getter picks
 * either the machine-wide path under systemRoot() or the per-user XDG path built from home() and
 * dataHome(), and returns it as UTF-16 with a trailing '/'. Through variable(), an empty variable
 * counts as unset throughout.
 */
#include "system_folders.h"

#include "text_encoding.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

std::string withSlash(std::string path) {
    // An empty path becomes "/", and a path that already ends in '/' is left as it is.
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

std::u16string folder(const std::string &path) {
    return utf8ToUtf16(withSlash(path));
}

// The value of XDG_DESKTOP_DIR in a user-dirs.dirs file: a line
// XDG_DESKTOP_DIR="$HOME/Desktop" where "$HOME" may start the value.
std::optional<std::string> desktopFromUserDirs(const std::string &file, const std::string &home) {
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=";
    while (std::getline(in, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        // Leading blanks are skipped, and only the key at the start of the line matches, so
        // comment lines are passed over.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a leading "$HOME" is replaced: with home "/home/u", "$HOME/Bureau" gives
        // "/home/u/Bureau". The first matching line decides, and a value that is then not absolute
        // yields nullopt.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (value.empty() || value.front() != '/') return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace

EnvironmentLookup processEnvironment() {
    return [](const std::string &name) -> std::optional<std::string> {
        const char *v = std::getenv(name.c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    };
}

Language languageFromEnvironment(const EnvironmentLookup &env) {
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::optional<std::string> v = env(name);
        if (!v || v->empty()) continue;
        // The first variable that is set and not empty decides, even when it is not Chinese:
        // LC_ALL=C with LANG=zh_CN gives English.
        return v->rfind("zh", 0) == 0 ? Language::Chinese : Language::English;
    }
    return Language::English;
}

Language languageInForce() {
    return languageFromEnvironment(processEnvironment());
}

SystemFolders::SystemFolders(EnvironmentLookup env, bool machineWide)
    : env_(std::move(env)), machineWide_(machineWide) {}

SystemFolders SystemFolders::fromProcess() {
    return SystemFolders(processEnvironment(), geteuid() == 0);
}

std::optional<std::string> SystemFolders::variable(const std::string &name) const {
    std::optional<std::string> v = env_(name);
    if (!v || v->empty()) return std::nullopt;
    return v;
}

std::string SystemFolders::home() const {
    if (auto h = variable("HOME")) return *h;
    const passwd *user = getpwuid(geteuid());
    // When HOME is unset or empty, the password entry of the effective user is used, and "/" when
    // that entry has no home folder.
    return user && user->pw_dir ? user->pw_dir : "/";
}

std::string SystemFolders::dataHome() const {
    if (auto d = variable("XDG_DATA_HOME")) return withSlash(*d);
    return withSlash(home()) + ".local/share/";
}

std::string SystemFolders::systemRoot() const {
    std::string root = variable("VORN_SYSTEM_ROOT").value_or("");
    // Trailing slashes are stripped so that VORN_SYSTEM_ROOT=/sandbox/ gives "/sandbox/opt/"
    // rather than a doubled slash; unset gives the real root.
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root;
}

std::u16string SystemFolders::tempFolder() const {
    return folder(variable("TMPDIR").value_or("/tmp"));
}

std::u16string SystemFolders::modulesFolder() const {
    if (machineWide_) return folder(systemRoot() + "/usr/local/lib/vorn/modules");
    return folder(dataHome() + "vorn/modules");
}

std::u16string SystemFolders::fontFolder() const {
    if (machineWide_) return folder(systemRoot() + "/usr/local/share/fonts");
    return folder(dataHome() + "fonts");
}

std::u16string SystemFolders::iconFolder() const {
    if (machineWide_) return folder(systemRoot() + "/usr/local/share/icons");
    return folder(dataHome() + "icons");
}

std::u16string SystemFolders::programBaseFolder() const {
    if (machineWide_) return folder(systemRoot() + "/opt");
    return folder(withSlash(home()) + ".local/opt");
}

std::u16string SystemFolders::programMenuFolder() const {
    if (machineWide_) return folder(systemRoot() + "/usr/local/share/applications");
    return folder(dataHome() + "applications");
}

std::u16string SystemFolders::desktopFolder() const {
    // There is no machine-wide branch here: even as root, this is the desktop of the user the
    // environment describes.
    if (auto d = variable("XDG_DESKTOP_DIR")) return folder(*d);
    std::string config = variable("XDG_CONFIG_HOME").value_or(withSlash(home()) + ".config");
    if (auto d = desktopFromUserDirs(withSlash(config) + "user-dirs.dirs", home()))
        return folder(*d);
    return folder(withSlash(home()) + "Desktop");
}

std::u16string SystemFolders::stateFolder() const {
    // Machine-wide state ignores XDG_STATE_HOME and always lives under R/var/lib/vorn/.
    if (machineWide_) return folder(systemRoot() + "/var/lib/vorn");
    if (auto s = variable("XDG_STATE_HOME")) return folder(withSlash(*s) + "vorn");
    return folder(withSlash(home()) + ".local/state/vorn");
}

std::u16string SystemFolders::registryFile() const {
    // stateFolder() ends with '/', so the file name is appended directly.
    return stateFolder() + u"registry.db";
}

} // namespace vorn::platform
