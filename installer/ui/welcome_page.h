#pragma once
#include <QWidget>

class QLabel;

namespace vorn::setup::ui {

// Page 0: the welcome text, later the finish text, and the maker line.
class CWelcomeDlg : public QWidget {
    Q_OBJECT
public:
    CWelcomeDlg(const QString &makerText, QWidget *parent = nullptr);
    void setMainText(const QString &text);

private:
    QLabel *main_;
};

} // namespace vorn::setup::ui
