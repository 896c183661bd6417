#pragma once
#include "progress_status.h"
#include "string_table.h"

#include <QWidget>

namespace vorn::setup::ui {

// The installation progress page: the bar and the status line that the install run
// drives.
class CInstallDlg : public QWidget {
    Q_OBJECT
public:
    CInstallDlg(Language language, QWidget *parent = nullptr);
    InstallProgress &progress() { return progress_; }

private:
    ProgressStatus progress_;
};

} // namespace vorn::setup::ui
