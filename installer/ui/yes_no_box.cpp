/*
 * Builds a modal yes/no question that can only be left by its two buttons; Yes is the default, so
 * Enter answers Yes.
 */
#include "yes_no_box.h"

#include "window_caption.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace vorn::setup::ui {

YesNoBox::YesNoBox(const QString &text, const QString &caption, QWidget *owner)
    : QMessageBox(QMessageBox::Question, QString(), text, QMessageBox::Yes | QMessageBox::No, owner,
                  Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setCaption(this, caption);
    setDefaultButton(QMessageBox::Yes);
}

void YesNoBox::keyPressEvent(QKeyEvent *event) {
    // Left alone, Escape would press No, the box's only "negative" button.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void YesNoBox::closeEvent(QCloseEvent *event) {
    // clickedButton stays null until Yes or No is pressed, so any earlier close request is
    // refused.
    if (!clickedButton()) {
        event->ignore();
        return;
    }
    QMessageBox::closeEvent(event);
}

} // namespace vorn::setup::ui
