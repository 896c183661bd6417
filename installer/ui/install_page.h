#pragma once
#include "install_progress.h"
#include "string_table.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace vorn::setup::ui {

// The installation progress page: the bar and the status line that the install run
// drives; its pauses keep the window repainting without taking input.
class CInstallDlg : public QWidget, public InstallProgress {
    Q_OBJECT
public:
    CInstallDlg(Language language, QWidget *parent = nullptr);
    void setProgress(int position) override;
    void setStatus(const QString &text) override;
    void pause(int milliseconds) override;

private:
    QProgressBar *bar_;
    QLabel *status_;
};

} // namespace vorn::setup::ui
