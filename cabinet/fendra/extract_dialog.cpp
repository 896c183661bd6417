#include "extract_dialog.h"

#include "dialog_geometry.h"
#include "extract_driver.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace {

QRect toPixels(const DialogUnitRect &r, int charWidth, int charHeight) {
    PixelSize origin = dialogUnitsToPixels(r.x, r.y, charWidth, charHeight);
    PixelSize size = dialogUnitsToPixels(r.width, r.height, charWidth, charHeight);
    return QRect(origin.width, origin.height, size.width, size.height);
}

} // namespace

ExtractDialog::ExtractDialog(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("解压文件..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    QFont font;
    font.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN")});
    font.setPointSize(11);
    setFont(font);

    // Dialog units from the font: average width of the Latin letters, height.
    QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int charWidth = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    const int charHeight = metrics.height();
    PixelSize size = dialogUnitsToPixels(kDialogWidthDlu, kDialogHeightDlu, charWidth, charHeight);
    setFixedSize(size.width, size.height);

    group_ = new QGroupBox(this);
    group_->setGeometry(toPixels(kGroupBoxDlu, charWidth, charHeight));
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    bar_->setGeometry(toPixels(kProgressBarDlu, charWidth, charHeight));
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setGeometry(toPixels(kCancelButtonDlu, charWidth, charHeight));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    if (QScreen *screen = this->screen()) {
        QRect area = screen->availableGeometry();
        PixelPoint at = dialogTopLeft(area.x(), area.y(), area.width(), area.height());
        move(at.x, at.y);
    }
    setStatus(ExtractDriver::kStartStatus);
}

// Both setters repaint at once: the passes run inside a timer handler without
// returning to the event loop, so only painting happens; user input waits.
void ExtractDialog::setStatus(const std::string &text) {
    group_->setTitle(QString::fromStdString(text));
    if (isVisible()) repaint();
}

void ExtractDialog::setPercent(int percent) {
    bar_->setValue(percent);
    if (isVisible()) repaint();
}
