/*
 * Centres a window by its current size, so it must be resized first.
 */
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vorn::calc {

void centreOnScreen(QWidget *window) {
    // Without a primary screen the window is left where it is.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

} // namespace vorn::calc
