#pragma once
#include "long_message.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vorn::setup::ui {

// The box of a long message: the headline above a read-only scrolling area with the
// rest, and OK. The box never grows past the screen it opens on; the area scrolls
// instead, and its text can be selected and copied. OK is the default button:
// Enter closes the box wherever the focus is, and so do Escape and the close box.
class CLongMessageDlg : public QDialog {
    Q_OBJECT
public:
    CLongMessageDlg(const LongMessage &message, const QString &caption, QWidget *owner);
    QLabel *headline() const { return headline_; }
    QPlainTextEdit *details() const { return details_; }
    QPushButton *okButton() const { return ok_; }

private:
    QLabel *headline_;
    QPlainTextEdit *details_;
    QPushButton *ok_;
};

} // namespace vorn::setup::ui
