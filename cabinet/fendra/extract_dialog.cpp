#include "extract_dialog.h"

#include "dialog_geometry.h"
#include "extract_driver.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace {

QRect toPixels(const DialogUnitRect &r, int charWidth, int charHeight) {
    PixelSize origin = dialogUnitsToPixels(r.x, r.y, charWidth, charHeight);
    PixelSize size = dialogUnitsToPixels(r.width, r.height, charWidth, charHeight);
    return QRect(origin.width, origin.height, size.width, size.height);
}

// The window speaks the calling application's language: its own texts are Chinese,
// and any other language gets them in English.
bool callerIsChinese() {
    return QLocale().language() == QLocale::Chinese;
}

} // namespace

ExtractDialog::ExtractDialog(QWidget *parent) : QDialog(parent), chinese_(callerIsChinese()) {
    setWindowTitle(chinese_ ? QStringLiteral("解压文件...")
                            : QStringLiteral("Extracting files..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    QFont font;
    // Without 宋体, a CJK sans-serif face with proper Latin letters draws the file names.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                      QStringLiteral("AR PL UMing CN")});
    font.setPointSize(11);
    setFont(font);

    // Dialog units from the font: average width of the Latin letters, height.
    const vorn::platform::DialogBaseUnits base = vorn::platform::dialogBaseUnits(font);
    const int charWidth = base.x;
    const int charHeight = base.y;
    PixelSize size = dialogUnitsToPixels(kDialogWidthDlu, kDialogHeightDlu, charWidth, charHeight);
    setFixedSize(size.width, size.height);

    group_ = new QGroupBox(this);
    group_->setGeometry(toPixels(kGroupBoxDlu, charWidth, charHeight));
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    bar_->setGeometry(toPixels(kProgressBarDlu, charWidth, charHeight));
    cancel_ = new QPushButton(chinese_ ? QStringLiteral("取消") : QStringLiteral("Cancel"), this);
    cancel_->setGeometry(toPixels(kCancelButtonDlu, charWidth, charHeight));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // Over the calling application's window when it has one, so the user sees it where
    // they are looking; otherwise at the bottom right of the screen.
    if (const QWidget *owner = parent ? parent->window() : nullptr) {
        QRect area = rect();
        area.moveCenter(owner->frameGeometry().center());
        move(area.topLeft());
    } else if (QScreen *screen = this->screen()) {
        QRect area = screen->availableGeometry();
        PixelPoint at = dialogTopLeft(area.x(), area.y(), area.width(), area.height());
        move(at.x, at.y);
    }
    setStatus(ExtractDriver::kStartStatus);
}

// Both setters repaint at once: the passes run inside a timer handler without
// returning to the event loop, so only painting happens; user input waits.
void ExtractDialog::setStatus(const std::string &text) {
    const bool englishStart = !chinese_ && text == ExtractDriver::kStartStatus;
    group_->setTitle(englishStart ? QStringLiteral("Extracting files...")
                                  : QString::fromStdString(text));
    if (isVisible()) repaint();
}

void ExtractDialog::setPercent(int percent) {
    bar_->setValue(percent);
    if (isVisible()) repaint();
}
