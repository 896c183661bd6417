#pragma once
#include <QMessageBox>

namespace vorn::setup::ui {

// A question with the buttons Yes and No and the question icon. Without a Cancel
// button there is no answer for Escape or the close box, so both are ignored: the
// user has to choose.
class YesNoBox : public QMessageBox {
    Q_OBJECT
public:
    YesNoBox(const QString &text, const QString &caption, QWidget *owner);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

} // namespace vorn::setup::ui
