#include "widget_prompts.h"

#include "message_dlg.h"

#include <QMessageBox>

namespace vorn::setup::ui {

bool WidgetPrompts::askYesNo(const QString &text, const QString &caption) {
    return QMessageBox::question(owner_, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

DatabaseAnswer WidgetPrompts::askReplaceDatabase(const QString &text) {
    CMessageDlg box(text, language_, owner_);
    const int result = box.exec();
    return {result == 1, box.toAll()};
}

void WidgetPrompts::showMessage(const QString &text, const QString &caption) {
    QMessageBox::information(owner_, caption, text, QMessageBox::Ok);
}

} // namespace vorn::setup::ui
