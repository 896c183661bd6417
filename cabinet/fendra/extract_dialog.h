// The modal progress dialog "解压文件...": a group box whose title is the
// status line, a bar from 0 to 100 and the button "取消". A thin view: the
// work is done by ExtractDriver, which reports through ProgressSink.
#pragma once

#include "progress_sink.h"

#include <QDialog>

class QGroupBox;
class QProgressBar;
class QPushButton;

class ExtractDialog : public QDialog, public ProgressSink {
public:
    // Centred on `parent`'s window when given, else at the bottom right of the screen.
    explicit ExtractDialog(QWidget *parent = nullptr);

    void setStatus(const std::string &text) override;
    void setPercent(int percent) override;

    QGroupBox *groupBox() const { return group_; }
    QProgressBar *progressBar() const { return bar_; }
    QPushButton *cancelButton() const { return cancel_; }

private:
    QGroupBox *group_;
    QProgressBar *bar_;
    QPushButton *cancel_;
    bool chinese_;
};
