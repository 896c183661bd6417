#pragma once
// Undoing a journalled run, or finishing the clean-up of a committed one.
//
// A journal is only a file in the state folder, so it is trusted no further than
// the run it names could have reached: every path it names must lie in the areas
// that an installation in its LOCATION owns (owned_areas.h), its private folders
// must be the ones named after its run, and its kept copies must lie directly in
// its keep folder. A file is removed only while it still holds what the run wrote,
// and put back only from a kept copy that still holds what was kept. A module is
// loaded (to unregister or register it again) only when the run installed it there
// and it still holds what the run wrote, or when it is the earlier copy just put
// back. Whatever fails these checks stays as it is and is listed.

#include "install_log.h"
#include "journal_file.h"

#include "platform/registry.h"
#include "platform/system_folders.h"

#include <QStringList>

namespace vorn::setup {

// Undoes the journalled changes newest first; returns what could not be undone.
// Registry entries need the store; without one they are listed as not undone.
QStringList rollBackJournal(const JournalContents &journal, const platform::SystemFolders &folders,
                            const InstallLog &log, platform::RegistryStore *registry);

// The clean-up of a committed run: every kept copy that no "spare" line keeps, the
// run's private folders and its temporary files go. Returns what could not be removed.
QStringList finishCommittedJournal(const JournalContents &journal,
                                   const platform::SystemFolders &folders, const InstallLog &log);

// The run's private folders in the temporary folder (ending with '/').
QString keepFolderOf(const QString &tempFolder, const QString &run);
QString scratchFolderOf(const QString &tempFolder, const QString &run);

} // namespace vorn::setup
