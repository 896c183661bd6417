#pragma once
// The uninstall with windows, free of widgets: the confirmation question, the run
// with its progress, and the closing message, all through SetupPrompts and
// UninstallView so that the windows (and tests) answer and show them.

#include "install_progress.h"
#include "setup_prompts.h"
#include "string_table.h"
#include "uninstall_run.h"

namespace vorn::setup {

// Where the run shows its progress. It opens only once the user has said Yes, so that
// no empty progress window stands behind the question.
class UninstallView {
public:
    virtual ~UninstallView() = default;
    virtual InstallProgress &showProgress() = 0;
};

// The texts in the UI language. The question says what becomes of the user data.
QString uninstallQuestion(const QString &productName, const QString &location, bool removeData,
                          Language language);
QString uninstallSummary(const UninstallResult &result, Language language);

// Asks, then runs; 0 when everything recorded was removed or restored, 1 otherwise
// (or when the user said No: nothing was touched). Everything is said in the run's
// language.
int runUninstallSession(UninstallRun &run, bool removeData, const QString &caption,
                        SetupPrompts &prompts, UninstallView &view);

} // namespace vorn::setup
