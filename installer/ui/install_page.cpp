#include "install_page.h"

#include "dialog_units.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProgressBar>
#include <QThread>

namespace vorn::setup::ui {

CInstallDlg::CInstallDlg(Language language, QWidget *parent) : QWidget(parent) {
    const DialogUnits du(templateFont());
    auto *top = placeControl(this, du, 1018, 15, 9, 320, 21,
                             new QLabel(loadString(IdsPleaseWait, language)));
    top->setWordWrap(true);
    placeControl(this, du, 1022, 35, 46, 295, 8, new QLabel(loadString(IdsNow, language)));
    status_ =
        placeControl(this, du, 1019, 35, 63, 290, 8, new QLabel(loadString(IdsStatus, language)));
    bar_ = placeControl(this, du, 1006, 38, 80, 270, 6, new QProgressBar);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
}

void CInstallDlg::setProgress(int position) {
    bar_->setValue(position);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CInstallDlg::setStatus(const QString &text) {
    status_->setText(text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CInstallDlg::pause(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(5, deadline.remainingTime())));
    }
}

} // namespace vorn::setup::ui
