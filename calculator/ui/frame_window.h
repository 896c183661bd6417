#pragma once

#include <QMainWindow>

class QAction;

namespace vorn::calc {

// The frame `index`: menu bar `m_main` with its three items directly on the
// bar, and the empty MDI client area `mdi_1`. It only reports the items; the
// application decides what they open.
class FrameWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit FrameWindow(QWidget *parent = nullptr);

    // Brings the frame to the front with its menu bar taken over by the
    // keyboard, the first item highlighted, as Alt pressed in the frame does:
    // the arrow keys move along the items, Enter chooses, Escape leaves.
    void openMenuFromKeyboard();

signals:
    void massChosen();
    void areaChosen();
    // Emitted when the frame closes, by "退出" or by the title bar.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace vorn::calc
