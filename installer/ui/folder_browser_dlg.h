#pragma once
#include <QDialog>

class QFileSystemModel;
class QLabel;
class QTreeView;

namespace vorn::setup::ui {

// Our folder browser: a tree of folders titled "Current Selection", opening on the
// given folder, with a status line that shows the selected path.
class CFolderBrowserDlg : public QDialog {
    Q_OBJECT
public:
    CFolderBrowserDlg(const QString &startFolder, QWidget *parent = nullptr);
    QString selectedFolder() const;
    QString statusText() const;
    void selectFolder(const QString &path);

private:
    void updateStatus();

    QFileSystemModel *model_;
    QTreeView *tree_;
    QLabel *status_;
};

} // namespace vorn::setup::ui
