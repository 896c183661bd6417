#include "ui/window_slot.h"

namespace vorn::calc {

QWidget *WindowSlot::window() const {
    // A closed window may wait for its deferred deletion: it counts as gone.
    return (window_ && window_->isVisible()) ? window_.data() : nullptr;
}

QWidget *WindowSlot::open() {
    if (QWidget *existing = window()) {
        if (existing->isMinimized()) existing->showMaximized();
        existing->raise();
        existing->activateWindow();
        return existing;
    }
    window_ = factory_();
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->showMaximized();
    window_->raise();
    window_->activateWindow();
    return window_;
}

void WindowSlot::close() {
    if (window_) window_->close();
}

} // namespace vorn::calc
