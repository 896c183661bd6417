#pragma once
#include "install_engine.h"
#include "install_progress.h"
#include "setup_options.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace vorn::setup::ui {

// The uninstall's progress window: a bar and the line of the current action.
class CUninstallDlg : public QDialog, public InstallProgress {
    Q_OBJECT
public:
    CUninstallDlg(const QString &title, QWidget *parent = nullptr);
    void setProgress(int position) override;
    void setStatus(const QString &text) override;
    void pause(int milliseconds) override;

private:
    QProgressBar *bar_;
    QLabel *status_;
};

} // namespace vorn::setup::ui

namespace vorn::setup {

// `setup --uninstall` with windows: the confirmation box, the progress window and
// the closing message, in the UI language. Returns the exit status.
int uninstallWithWindows(const SetupOptions &options, const InstallEnvironment &environment,
                         Language language);

} // namespace vorn::setup
