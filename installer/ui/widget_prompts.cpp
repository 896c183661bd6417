/*
 * Implements the installer's prompts with modal Qt boxes parented to owner_: yes/no questions go
 * through YesNoBox, the database question through CMessageDlg in the stored language, and messages
 * through a plain QMessageBox, or through CLongMessageDlg when asLongMessage accepts the text.
 */
#include "widget_prompts.h"

#include "long_message_dlg.h"
#include "message_dlg.h"
#include "window_caption.h"
#include "yes_no_box.h"

#include <QMessageBox>

namespace vorn::setup::ui {

bool WidgetPrompts::askYesNo(const QString &text, const QString &caption) {
    YesNoBox box(text, caption, owner_);
    return box.exec() == QMessageBox::Yes;
}

DatabaseAnswer WidgetPrompts::askReplaceDatabase(const QString &text) {
    CMessageDlg box(text, language_, owner_);
    const int result = box.exec();
    // An exec result of 1 counts as replacing; toAll is read after exec returns, once the user has
    // answered.
    return {result == 1, box.toAll()};
}

void WidgetPrompts::showMessage(const QString &text, const QString &caption) {
    // A box sized to a long text would grow past the screen.
    if (const std::optional<LongMessage> longMessage = asLongMessage(text)) {
        CLongMessageDlg box(*longMessage, caption, owner_);
        box.exec();
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, owner_);
    setCaption(&box, caption);
    box.exec();
}

} // namespace vorn::setup::ui
