#include "ui/menu_key_watcher.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vorn::calc {

MenuKeyWatcher::MenuKeyWatcher(QWidget *window) : QObject(window), window_(window) {
    // The controls keep most keys to themselves (Alt+Down opens a material
    // list), so the keys are watched before any control sees them: a key that
    // a control takes must still spoil a pending Alt tap.
    QCoreApplication::instance()->installEventFilter(this);
}

bool MenuKeyWatcher::belongsToWindow(QObject *watched) const {
    auto *widget = qobject_cast<QWidget *>(watched);
    return widget && widget->window() == window_;
}

// A key event that no control takes is offered to each parent in turn and
// passes here once for each; every step below gives the same outcome on a
// second pass, and the tap is reported only once.
bool MenuKeyWatcher::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!belongsToWindow(watched)) break;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Alt)
            altAlone_ = altAlone_ || !key->isAutoRepeat();
        else
            altAlone_ = false;
        break;
    }
    case QEvent::KeyRelease: {
        if (!belongsToWindow(watched)) break;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Alt && altAlone_) {
            altAlone_ = false;
            emit menuKeyPressed();
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::WindowDeactivate:
        altAlone_ = false;
        break;
    default:
        break;
    }
    return false;
}

} // namespace vorn::calc
