#pragma once
// The installer's pictures, drawn in code: the 520 x 80 banner above the wizard
// pages and the frame icon.

#include <QIcon>
#include <QPixmap>

namespace vorn::setup::ui {

QPixmap setupBanner();
QIcon setupIcon();

} // namespace vorn::setup::ui
