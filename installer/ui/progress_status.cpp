/*
 * Implements the InstallProgress calls on a label and a bar that runs from 0 to 100. Each change
 * flushes pending events other than user input, so it shows at once.
 */
#include "progress_status.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProgressBar>
#include <QThread>

namespace vorn::setup::ui {

ProgressStatus::ProgressStatus(QWidget *window, const QString &status)
    : status_(new QLabel(status, window)), bar_(new QProgressBar(window)) {
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
}

void ProgressStatus::setProgress(int position) {
    bar_->setValue(position);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressStatus::setStatus(const QString &text) {
    status_->setText(text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Waits in slices: up to 10 ms of events, then a sleep of at most 5 ms, never past the deadline; a
// pause of zero returns at once.
void ProgressStatus::pause(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(5, deadline.remainingTime())));
    }
}

} // namespace vorn::setup::ui
