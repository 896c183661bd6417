#include "folder_page.h"

#include "dialog_units.h"
#include "folder_browser_dlg.h"
#include "folder_choice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vorn::setup::ui {
namespace {

// Chinese may break a line between any two characters; a quoted word, such as the
// button name "更改" in the explanation, is held together with invisible word joiners.
QString keepQuotedWordsWhole(const QString &text) {
    QString shown;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'"') quoted = !quoted;
        shown += text[i];
        if (quoted && text[i] != u'"' && i + 1 < text.size() && text[i + 1] != u'"')
            shown += QChar(0x2060);
    }
    return shown;
}

} // namespace

CFolderDlg::CFolderDlg(Language language, QWidget *parent) : QWidget(parent) {
    const DialogUnits du;
    auto *explain =
        placeControl(this, du, 1017, 25, 17, 280, 20,
                     new QLabel(keepQuotedWordsWhole(loadString(IdsSelectFolder, language))));
    explain->setWordWrap(true);
    placeControl(this, du, 1016, 25, 55, 270, 8, new QLabel(loadString(IdsInstallTo, language)));
    path_ = placeControl(this, du, 1015, 25, 77, 234, 12, new QLineEdit);
    path_->setReadOnly(true);
    path_->setFrame(false);
    // The read-only look: the page's own background instead of the white of a field
    // that takes typing.
    QPalette look = path_->palette();
    look.setColor(QPalette::Base, look.color(QPalette::Window));
    path_->setPalette(look);
    path_->setFocusPolicy(Qt::ClickFocus);
    auto *change = placeControl(this, du, 1005, 270, 77, 50, 14,
                                new QPushButton(loadString(IdsChange, language)));
    placeControl(this, du, 1014, 25, 128, 305, 8, new QLabel(loadString(IdsDiskSpace, language)));
    change->setAutoDefault(false); // Enter stays with the frame's Next (Install)
    connect(change, &QPushButton::clicked, this, &CFolderDlg::browse);
    chooser_ = [this](const QString &base) -> std::optional<QString> {
        CFolderBrowserDlg browser(base, this);
        if (browser.exec() != QDialog::Accepted || browser.selectedFolder().isEmpty())
            return std::nullopt;
        return browser.selectedFolder();
    };
}

void CFolderDlg::setFolders(const QString &baseFolder, const QString &folder) {
    baseFolder_ = baseFolder;
    folder_ = folder;
    path_->setText(baseFolder + folder);
}

QString CFolderDlg::installPath() const {
    return path_->text();
}

void CFolderDlg::browse() {
    if (!chooser_) return;
    if (const std::optional<QString> chosen = chooser_(baseFolder_))
        path_->setText(installPathFor(*chosen, folder_));
}

} // namespace vorn::setup::ui
