#include "ui/change_application.h"

#include "core/window_definitions.h"
#include "ui/calculator_window.h"
#include "ui/frame_window.h"
#include "ui/menu_key_watcher.h"

namespace vorn::calc {

ChangeApplication::ChangeApplication(QObject *parent)
    : QObject(parent), main_([this] { return makeCalculator(massWindowDefinition()); }),
      mianji_([this] { return makeCalculator(areaWindowDefinition()); }) {}

QWidget *ChangeApplication::makeCalculator(const WindowDefinition &definition) {
    auto *window = new CalculatorWindow(definition);
    // The maximised window covers the frame and has no menu of its own: Alt
    // there reaches the frame's menu, as Alt in the frame does.
    connect(new MenuKeyWatcher(window), &MenuKeyWatcher::menuKeyPressed, this, [this] {
        if (index_) index_->openMenuFromKeyboard();
    });
    return window;
}

ChangeApplication::~ChangeApplication() {
    main_.close();
    mianji_.close();
    delete index_;
}

FrameWindow *ChangeApplication::open() {
    if (index_) {
        index_->raise();
        return index_;
    }
    index_ = new FrameWindow;
    index_->setAttribute(Qt::WA_DeleteOnClose);
    connect(index_, &FrameWindow::massChosen, this, [this] { openMassWindow(); });
    connect(index_, &FrameWindow::areaChosen, this, [this] { openAreaWindow(); });
    connect(index_, &FrameWindow::closing, this, [this] {
        main_.close();
        mianji_.close();
    });
    index_->show();
    return index_;
}

} // namespace vorn::calc
