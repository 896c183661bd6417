#pragma once
#include <QString>

class QWidget;

namespace vorn::setup::ui {

// Sets a window's caption. An empty caption stays empty: Qt would otherwise show the
// program's file name ("setup") in its place.
void setCaption(QWidget *window, const QString &caption);

} // namespace vorn::setup::ui
