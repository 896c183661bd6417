#pragma once

class QWidget;

namespace vorn::calc {

// Moves a top-level window to the centre of the primary screen's free area.
void centreOnScreen(QWidget *window);

} // namespace vorn::calc
