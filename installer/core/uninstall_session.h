#pragma once
// The uninstall with windows, free of widgets: the confirmation question, the run
// with its progress, and the closing message, all through SetupPrompts and
// InstallProgress so that the windows (and tests) answer and show them.

#include "install_progress.h"
#include "setup_prompts.h"
#include "string_table.h"
#include "uninstall_run.h"

namespace vorn::setup {

// The texts in the UI language.
QString uninstallQuestion(const QString &productName, const QString &location, Language language);
QString uninstallSummary(const UninstallResult &result, Language language);

// Asks, then runs; 0 when everything recorded was removed or restored, 1 otherwise
// (or when the user said No: nothing was touched).
int runUninstallSession(UninstallRun &run, bool removeData, Language language,
                        const QString &caption, SetupPrompts &prompts, InstallProgress &progress);

} // namespace vorn::setup
