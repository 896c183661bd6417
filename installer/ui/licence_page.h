#pragma once
#include <QWidget>

class QPlainTextEdit;
class QRadioButton;

namespace vorn::setup::ui {

// Page 1: the licence text with the agree / decline choice.
class CLicensedDlg : public QWidget {
    Q_OBJECT
public:
    CLicensedDlg(const QString &agreeText, const QString &declineText, QWidget *parent = nullptr);
    void setLicenceText(const QString &text);
    QString licenceText() const;
    QRadioButton *agreeChoice() const { return agree_; }

signals:
    // Sent to the frame on every click of a choice: 1 agree, 0 decline.
    void agreementChanged(int agreed);

private:
    QPlainTextEdit *text_;
    QRadioButton *agree_;
};

} // namespace vorn::setup::ui
