#include "uninstall_window.h"

#include "unattended_uninstall.h"
#include "uninstall_session.h"
#include "widget_prompts.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace vorn::setup::ui {

CUninstallDlg::CUninstallDlg(const QString &title, QWidget *parent) : QDialog(parent) {
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    bar_ = new QProgressBar;
    bar_->setRange(0, 100);
    status_ = new QLabel;
    status_->setMinimumWidth(480);
    layout->addWidget(bar_);
    layout->addWidget(status_);
}

void CUninstallDlg::setProgress(int position) {
    bar_->setValue(position);
}

void CUninstallDlg::setStatus(const QString &text) {
    status_->setText(text);
}

void CUninstallDlg::pause(int) {
    QApplication::processEvents();
}

} // namespace vorn::setup::ui

namespace vorn::setup {

int uninstallWithWindows(const SetupOptions &options, const InstallEnvironment &environment,
                         Language language) {
    ui::WidgetPrompts prompts(language, nullptr);
    UninstallRun run(environment.folders, environment.registry, environment.log);
    QString error;
    if (!run.locate(options.dir, environment.config->folder,
                    recordBesideProgram(environment.config->setupFolder), &error)) {
        environment.log.write(QStringLiteral("uninstall: refused: ") + error);
        prompts.showMessage(error, QString());
        return 1;
    }
    ui::CUninstallDlg window(run.record().name);
    window.show();
    prompts.setOwner(&window);
    return runUninstallSession(run, options.removeData, language, run.record().name, prompts,
                               window);
}

} // namespace vorn::setup
