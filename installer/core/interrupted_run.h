#pragma once
// A run that was killed part-way leaves its journal behind; the next run of setup,
// whatever it is asked to do, first finishes that run's recovery, holding the run
// lock (run_lock.h), so the journal is never that of a run still at work:
//   - an install, upgrade or repair that had not committed is rolled back;
//   - one that had committed only has its clean-up finished;
//   - an uninstall is run again to its end, since its record stays until last.
// A journal that is refused (journal_file.h) is moved aside, named in the message,
// and nothing of it is done.

#include "install_log.h"
#include "string_table.h"

#include "platform/registry.h"
#include "platform/system_folders.h"

#include <QString>

namespace vorn::setup {

struct RecoveryResult {
    QString message; // in the UI language; empty when there was nothing to recover
    bool ok = true;  // false: something could not be undone or finished
};

RecoveryResult recoverInterruptedRun(const platform::SystemFolders &folders,
                                     const InstallLog &log, Language language,
                                     platform::RegistryStore *registry);

} // namespace vorn::setup
