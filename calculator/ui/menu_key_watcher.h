#pragma once

#include <QObject>

class QWidget;

namespace vorn::calc {

// Watches one window for the key that asks for a menu bar: Alt pressed and
// released alone, with no other key or mouse button between, as a menu bar
// recognises it in its own window. The calculator windows have no menu bar;
// theirs is the frame's, which they cover when maximised.
class MenuKeyWatcher : public QObject {
    Q_OBJECT
public:
    // Watches `window` and its controls; lives as long as the window.
    explicit MenuKeyWatcher(QWidget *window);

signals:
    void menuKeyPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool belongsToWindow(QObject *watched) const;

    QWidget *window_;
    // Alt is down and nothing else has been pressed since.
    bool altAlone_ = false;
};

} // namespace vorn::calc
