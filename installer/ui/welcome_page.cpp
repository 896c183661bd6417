#include "welcome_page.h"

#include "dialog_units.h"

#include <QLabel>

namespace vorn::setup::ui {

CWelcomeDlg::CWelcomeDlg(const QString &makerText, QWidget *parent) : QWidget(parent) {
    const DialogUnits du;
    // The main text starts empty and is filled by the frame through setMainText.
    main_ = placeControl(this, du, 1010, 20, 10, 305, 45, new QLabel);
    main_->setWordWrap(true);
    main_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The maker line is fixed text, set once here and never changed.
    placeControl(this, du, 1009, 180, 140, 160, 8, new QLabel(makerText));
}

void CWelcomeDlg::setMainText(const QString &text) {
    main_->setText(text);
}

} // namespace vorn::setup::ui
