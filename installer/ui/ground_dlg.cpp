#include "ground_dlg.h"

#include "window_caption.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace vorn::setup::ui {

CGroundDlg::CGroundDlg(const QString &productName, std::function<void(QWidget *)> runWizard,
                       QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), runWizard_(std::move(runWizard)) {
    setCaption(this, productName);
    // Without a window manager the maximised state alone does nothing: the window
    // also takes the screen's whole working area itself.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);
}

void CGroundDlg::paintEvent(QPaintEvent *) {
    if (isMinimized()) return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(20, 100, 130));
}

void CGroundDlg::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (started_) return;
    started_ = true;
    QTimer::singleShot(0, this, [this] {
        if (runWizard_) runWizard_(this);
        accept();
    });
}

} // namespace vorn::setup::ui
