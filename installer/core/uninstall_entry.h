#pragma once
// The product's entry among the installed programs, where inventory tools look:
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<folder>,
// with `folder` from setup.ini and each '\' in it replaced by '_'.

#include "platform/registry.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace vorn::setup {

// The key below HKEY_LOCAL_MACHINE for the folder value (separators read as '/', a
// trailing one ignored).
QString uninstallKeyFor(const QString &folder);

struct UninstallEntry {
    QString displayName;
    uint32_t version = 0; // shown as major.minor.build
    QString publisher;
    QString installLocation;
    QString installDate; // yyyymmdd
    uint32_t estimatedSizeKb = 0;
    QString uninstaller; // the program that uninstalls, inside the installation folder
};

// The command that uninstalls with windows (quiet: unattended), quoted for a shell.
QString uninstallCommand(const QString &uninstaller, const QString &location, bool quiet);

// Called before each change the entry makes to the store; false stops the writing.
using BeforeRegistryChange = std::function<bool(const platform::RegistryChange &)>;

// Writes the entry; false when the store refuses or `before` stops it.
bool writeUninstallEntry(platform::RegistryStore &store, const QString &folder,
                         const UninstallEntry &entry, const BeforeRegistryChange &before = {});

// InstallLocation of the product's entry; empty when there is none.
QString installedLocation(const platform::RegistryStore &store, const QString &folder);

} // namespace vorn::setup
