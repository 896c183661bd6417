#pragma once
#include "string_table.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;

namespace vorn::setup::ui {

// Page 3: the installation folder, changed only through the folder browser.
class CFolderDlg : public QWidget {
    Q_OBJECT
public:
    // Opens a browser on the base folder; the chosen folder, or nothing when cancelled.
    using FolderChooser = std::function<std::optional<QString>(const QString &baseFolder)>;

    CFolderDlg(Language language, QWidget *parent = nullptr);
    // The base folder and `folder` (ending with '/'); shows the default path.
    void setFolders(const QString &baseFolder, const QString &folder);
    QString installPath() const;
    void setFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }
    void browse();

private:
    QString baseFolder_;
    QString folder_;
    QLineEdit *path_;
    FolderChooser chooser_;
};

} // namespace vorn::setup::ui
