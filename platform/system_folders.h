// Where things live on this machine: the folders the installer writes to and
// the language the user interface runs in.
//
// Texts: every path is UTF-16 (std::u16string), like all texts the installer
// keeps; folder paths always end with '/'.
//
// Two modes. Running as an ordinary user, per-user XDG locations are used;
// running as root, machine-wide ones. Each location can be redirected through
// the environment so that tests and trial runs touch only a sandbox:
//
//   location         per user                               machine-wide (root)
//   temporary        $TMPDIR or /tmp                        same
//   fonts            $XDG_DATA_HOME/fonts/                  R/usr/local/share/fonts/
//   modules          $XDG_DATA_HOME/vorn/modules/           R/usr/local/lib/vorn/modules/
//   program base     $HOME/.local/opt/                      R/opt/
//   program menu     $XDG_DATA_HOME/applications/           R/usr/local/share/applications/
//   desktop          XDG desktop directory                  the same as per user
//   platform state   $XDG_STATE_HOME/vorn/                  R/var/lib/vorn/
//
// $HOME defaults to the user's home folder in the password database.
// $XDG_DATA_HOME defaults to $HOME/.local/share, $XDG_STATE_HOME to
// $HOME/.local/state; the desktop directory is $XDG_DESKTOP_DIR, else the
// XDG_DESKTOP_DIR line of $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Desktop.
// R is $VORN_SYSTEM_ROOT (empty when unset).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vorn::platform {

// The two user-interface languages, by their language identifiers.
enum class Language { English = 1033, Chinese = 2052 };

// Reads one environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string &name)>;

// The process environment (getenv).
EnvironmentLookup processEnvironment();

// Chinese when the first of LC_ALL, LC_MESSAGES, LANG that is set and not
// empty starts with "zh"; English otherwise.
Language languageFromEnvironment(const EnvironmentLookup &env);
Language languageInForce(); // from the process environment

class SystemFolders {
public:
    // machineWide: use the machine-wide column of the table above.
    SystemFolders(EnvironmentLookup env, bool machineWide);

    // The process environment; machine-wide when the effective user is root.
    static SystemFolders fromProcess();

    bool machineWide() const { return machineWide_; }

    std::u16string tempFolder() const;
    // Stands in for the "Windows folder": where modules are copied and
    // registered from. Fonts have their own folder (fontFolder()).
    std::u16string modulesFolder() const;
    std::u16string fontFolder() const;
    std::u16string iconFolder() const;        // base of the icon themes ("hicolor/...")
    std::u16string programBaseFolder() const; // default parent of installations
    std::u16string programMenuFolder() const; // launchers of the program menu
    std::u16string desktopFolder() const;
    std::u16string stateFolder() const;  // the platform layer's own state
    std::u16string registryFile() const; // stateFolder() + "registry.db"

private:
    std::string home() const;
    std::string dataHome() const;
    std::string systemRoot() const;
    std::optional<std::string> variable(const std::string &name) const;

    EnvironmentLookup env_;
    bool machineWide_;
};

} // namespace vorn::platform
