#pragma once
#include "install_engine.h"
#include "progress_status.h"
#include "setup_options.h"
#include "uninstall_session.h"

#include <QDialog>

namespace vorn::setup::ui {

// The uninstall's progress window: the bar and the line of the current action. It
// opens when the session shows the progress, after the user has confirmed, and it
// cannot be closed while the run goes on: the uninstall ends it.
class CUninstallDlg : public QDialog, public UninstallView {
    Q_OBJECT
public:
    explicit CUninstallDlg(const QString &caption, QWidget *parent = nullptr);
    InstallProgress &showProgress() override;
    QLabel *status() const { return progress_.status(); }
    QProgressBar *bar() const { return progress_.bar(); }
    void reject() override {}

signals:
    // The window is on screen: boxes from now on belong to it.
    void progressShown();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    ProgressStatus progress_;
};

} // namespace vorn::setup::ui

namespace vorn::setup {

// `setup --uninstall` with windows: the confirmation box, the progress window and
// the closing message, in the UI language. Returns the exit status.
int uninstallWithWindows(const SetupOptions &options, const InstallEnvironment &environment,
                         Language language);

} // namespace vorn::setup
