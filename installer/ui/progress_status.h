#pragma once
#include "install_progress.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace vorn::setup::ui {

// The progress bar and the status line of a window that shows a run, and their
// behaviour: each change is drawn at once, and the pauses keep the window repainting,
// without either taking user input (the run goes on inside the handler that started
// it, and a key or a click must not act on the window meanwhile). The two controls
// are children of the window itself, which places them and gives them their ids.
class ProgressStatus : public InstallProgress {
public:
    ProgressStatus(QWidget *window, const QString &status);
    QLabel *status() const { return status_; }
    QProgressBar *bar() const { return bar_; }

    void setProgress(int position) override;
    void setStatus(const QString &text) override;
    void pause(int milliseconds) override;

private:
    QLabel *status_;
    QProgressBar *bar_;
};

} // namespace vorn::setup::ui
