#include "window_caption.h"

#include <QWidget>

namespace vorn::setup::ui {

void setCaption(QWidget *window, const QString &caption) {
    // Qt turns an empty title into the application's name; a lone blank is drawn as
    // nothing at all.
    window->setWindowTitle(caption.isEmpty() ? QStringLiteral(" ") : caption);
}

} // namespace vorn::setup::ui
