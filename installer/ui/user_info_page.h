/*
 * Declares the user information page; the frame reads it through details() and puts the focus on
 * its first field through companyField().
 */
#pragma once
#include "wizard_model.h"

#include <QWidget>

class QLineEdit;

namespace vorn::setup::ui {

// Page 2: company, e-mail and telephone.
class CUserInfoDlg : public QWidget {
    Q_OBJECT
public:
    CUserInfoDlg(Language language, QWidget *parent = nullptr);
    UserDetails details() const;
    QLineEdit *companyField() const { return company_; }

private:
    QLineEdit *company_;
    QLineEdit *telephone_;
    QLineEdit *email_;
};

} // namespace vorn::setup::ui
