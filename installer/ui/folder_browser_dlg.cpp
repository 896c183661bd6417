#include "folder_browser_dlg.h"

#include "folder_choice.h"

#include <QDialogButtonBox>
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
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QStringLiteral("/"));
    tree_ = new QTreeView;
    tree_->setModel(model_);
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
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { updateStatus(); });
    selectFolder(startFolder);
}

void CFolderBrowserDlg::selectFolder(const QString &path) {
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(u'/'))
        clean.chop(1);
    const QModelIndex index = model_->index(clean);
    if (!index.isValid()) return;
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
    tree_->expand(index);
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
