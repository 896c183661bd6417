#pragma once
// The banner above the wizard pages, 520 x 80, drawn in code. The frame icon is the
// product icon (product_icon.h).

#include <QPixmap>

namespace vorn::setup::ui {

QPixmap setupBanner();

} // namespace vorn::setup::ui
