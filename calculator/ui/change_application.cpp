#include "ui/change_application.h"

#include "core/window_definitions.h"
#include "ui/calculator_window.h"
#include "ui/frame_window.h"

namespace vorn::calc {

ChangeApplication::ChangeApplication(QObject *parent)
    : QObject(parent), main_([] { return new CalculatorWindow(massWindowDefinition()); }),
      mianji_([] { return new CalculatorWindow(areaWindowDefinition()); }) {}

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
