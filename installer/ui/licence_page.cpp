/*
 * Lays out the licence page: a read-only, always-scrolling text area and two exclusive choices,
 * agree and decline. The page opens on decline, and each click on a choice reports it to the frame
 * through agreementChanged.
 */
#include "licence_page.h"

#include "dialog_units.h"

#include <QButtonGroup>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace vorn::setup::ui {

CLicensedDlg::CLicensedDlg(const QString &agreeText, const QString &declineText, QWidget *parent)
    : QWidget(parent) {
    const DialogUnits du;
    text_ = placeControl(this, du, 1000, 4, 2, 341, 128, new QPlainTextEdit);
    text_->setReadOnly(true);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    agree_ = placeControl(this, du, 1004, 4, 133, 341, 10, new QRadioButton(agreeText));
    auto *decline = placeControl(this, du, 1005, 4, 145, 341, 10, new QRadioButton(declineText));
    auto *group = new QButtonGroup(this);
    group->addButton(agree_);
    group->addButton(decline);
    // Declined at the start, so the frame sees no agreement until agree is clicked; setChecked
    // emits no clicked signal, so nothing is sent here.
    decline->setChecked(true);
    connect(agree_, &QRadioButton::clicked, this, [this] { emit agreementChanged(1); });
    connect(decline, &QRadioButton::clicked, this, [this] { emit agreementChanged(0); });
}

void CLicensedDlg::setLicenceText(const QString &text) {
    text_->setPlainText(text);
}
QString CLicensedDlg::licenceText() const {
    return text_->toPlainText();
}

} // namespace vorn::setup::ui
