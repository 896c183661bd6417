/*
 * Runs an uninstall with windows: a progress dialog that ignores Escape and the close box, and a
 * driver that locates the installation record and then hands the run, the prompts and the dialog
 * to runUninstallSession. Message boxes start with no owner and move under the dialog once the
 * session shows it through showProgress.
 */
#include "uninstall_window.h"

#include "unattended_uninstall.h"
#include "widget_prompts.h"
#include "window_caption.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace vorn::setup::ui {

CUninstallDlg::CUninstallDlg(const QString &caption, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      progress_(this, QString()) {
    setCaption(this, caption);
    auto *layout = new QVBoxLayout(this);
    // Paths can be long: the line shows what fits and the window keeps its width.
    status()->setMinimumWidth(480);
    status()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Plain text, so a path is shown as it is and is never read as markup.
    status()->setTextFormat(Qt::PlainText);
    layout->addWidget(status());
    layout->addWidget(bar());
}

InstallProgress &CUninstallDlg::showProgress() {
    show();
    emit progressShown();
    return progress_;
}

void CUninstallDlg::closeEvent(QCloseEvent *event) {
    event->ignore();
}

} // namespace vorn::setup::ui

namespace vorn::setup {

int uninstallWithWindows(const SetupOptions &options, const InstallEnvironment &environment,
                         Language language) {
    ui::WidgetPrompts prompts(language, nullptr);
    UninstallRun run(environment.folders, environment.registry, environment.log, language);
    QString error;
    // When the record cannot be located, the error goes to a box with no owner and the exit status
    // is 1.
    if (!run.locate(options.dir, environment.config->folder,
                    recordBesideProgram(environment.config->setupFolder), &error)) {
        prompts.showMessage(error, QString());
        return 1;
    }
    ui::CUninstallDlg window(run.record().name);
    QObject::connect(&window, &ui::CUninstallDlg::progressShown, &window,
                     [&] { prompts.setOwner(&window); });
    return runUninstallSession(run, options.removeData, run.record().name, prompts, window);
}

} // namespace vorn::setup
