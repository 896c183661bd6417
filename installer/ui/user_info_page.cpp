/*
 * Lays out the user information page: three labels beside three line edits, read back together as
 * UserDetails.
 */
#include "user_info_page.h"

#include "dialog_units.h"

#include <QLabel>
#include <QLineEdit>

namespace vorn::setup::ui {

CUserInfoDlg::CUserInfoDlg(Language language, QWidget *parent) : QWidget(parent) {
    const DialogUnits du;
    placeControl(this, du, 1010, 75, 22, 41, 8, new QLabel(loadString(IdsCompany, language)));
    company_ = placeControl(this, du, 1001, 135, 20, 126, 14, new QLineEdit);
    placeControl(this, du, 1011, 75, 72, 49, 8, new QLabel(loadString(IdsEmail, language)));
    email_ = placeControl(this, du, 1013, 135, 71, 126, 14, new QLineEdit);
    placeControl(this, du, 1012, 75, 126, 41, 8, new QLabel(loadString(IdsTel, language)));
    telephone_ = placeControl(this, du, 1002, 135, 122, 126, 14, new QLineEdit);
    // The labels are narrow in the template; let them take the text they need.
    for (int id : {1010, 1011, 1012})
        findControl(this, id)->adjustSize();
}

UserDetails CUserInfoDlg::details() const {
    // Values go in the order company, telephone, e-mail, not in the page's top-to-bottom order of
    // company, e-mail, telephone.
    return {company_->text(), telephone_->text(), email_->text()};
}

} // namespace vorn::setup::ui
