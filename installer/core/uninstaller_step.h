#pragma once
// What makes an installation removable after its medium is gone: the uninstaller
// program inside the installation folder, an "Uninstall <Name>" launcher beside the
// product's program-menu launchers, and the product's uninstall entry.

#include "install_journal.h"

#include <QString>

namespace vorn::setup {

class InstallEngine;

// The uninstaller's place inside an installation folder.
QString uninstallerPathIn(const QString &installPath);

// Copies the environment's uninstaller program into the installation folder and
// creates its launcher; nothing when the environment names no program.
void installUninstaller(InstallEngine &engine, const QString &installPath);

// Writes the uninstall entry; EstimatedSize adds up the files journalled so far.
void writeProductUninstallEntry(InstallEngine &engine, const QString &installPath,
                                const QList<JournalEntry> &entries);

} // namespace vorn::setup
