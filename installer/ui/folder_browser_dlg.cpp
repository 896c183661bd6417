/*
 * Shows a dialog for picking a folder. A file-system model rooted at "/" lists only folders and
 * drives, and a single-column tree without a header displays it. The status label follows the
 * tree's current index through browserStatusText, so it always describes selectedFolder().
 */
#include "folder_browser_dlg.h"

#include "folder_choice.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

namespace vorn::setup::ui {

CFolderBrowserDlg::CFolderBrowserDlg(const QString &startFolder, QWidget *parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Current Selection"));
    model_ = new QFileSystemModel(this);
    // Only folders and drives are listed, without the "." and ".." entries.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QStringLiteral("/"));
    tree_ = new QTreeView;
    tree_->setModel(model_);
    // Column 0 is the name; the size, type and date columns are hidden.
    for (int column = 1; column < model_->columnCount(); ++column)
        tree_->hideColumn(column);
    tree_->header()->hide();
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(tree_);
    layout->addWidget(buttons);
    resize(360, 420);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Every change of the current row rewrites the status line.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { updateStatus(); });
    // The model reads folders in the background: scroll again once the rows above the
    // selection are there, so that it ends up in view.
    connect(model_, &QFileSystemModel::directoryLoaded, tree_, [this] {
        tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    selectFolder(startFolder);
}

void CFolderBrowserDlg::selectFolder(const QString &path) {
    // A base folder that does not exist yet opens the browser at its nearest existing
    // parent, not at a collapsed "/".
    QString clean = QDir::cleanPath(path.isEmpty() ? QStringLiteral("/") : path);
    // The loop walks up until it finds a folder that exists: for "/opt/vorn/new" where only "/opt"
    // exists, it stops at "/opt". It always ends at "/" at the latest.
    while (clean != QLatin1String("/") && !QFileInfo(clean).isDir())
        clean = QFileInfo(clean).absolutePath();
    const QModelIndex index = model_->index(clean);
    // When the model has no index for the path, nothing is selected and the status line keeps its
    // text.
    if (!index.isValid()) return;
    // The ancestors are expanded so the selected row is shown, not hidden inside a collapsed
    // branch.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        tree_->expand(parent);
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    updateStatus();
}

QString CFolderBrowserDlg::selectedFolder() const {
    return model_->filePath(tree_->currentIndex());
}

QString CFolderBrowserDlg::statusText() const {
    return status_->text();
}

void CFolderBrowserDlg::updateStatus() {
    status_->setText(browserStatusText(selectedFolder()));
}

} // namespace vorn::setup::ui
