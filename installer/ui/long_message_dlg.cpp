#include "long_message_dlg.h"

#include "window_caption.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vorn::setup::ui {
namespace {

// The size the box asks for, in characters of its font: wide enough for a path
// line, tall enough for a screenful of the list.
constexpr int kColumns = 100;
constexpr int kRows = 18;

} // namespace

CLongMessageDlg::CLongMessageDlg(const LongMessage &message, const QString &caption, QWidget *owner)
    : QDialog(owner), headline_(new QLabel(message.headline, this)),
      details_(new QPlainTextEdit(message.details, this)), ok_(nullptr) {
    setCaption(this, caption);
    headline_->setTextFormat(Qt::PlainText);
    headline_->setWordWrap(true);
    headline_->setVisible(!message.headline.isEmpty());
    details_->setReadOnly(true);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab leaves the area for OK instead of staying in it.
    details_->setTabChangesFocus(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(headline_);
    layout->addWidget(details_, 1);
    layout->addWidget(buttons);

    const QFontMetrics metrics(details_->font());
    QSize wanted(metrics.averageCharWidth() * kColumns, metrics.lineSpacing() * kRows);
    wanted += sizeHint() - details_->sizeHint();
    // Never past the screen: the area scrolls instead.
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize room = screen->availableGeometry().size() * 9 / 10;
        wanted = wanted.boundedTo(room);
        setMaximumSize(room);
    }
    resize(wanted);
    ok_->setFocus();
}

} // namespace vorn::setup::ui
