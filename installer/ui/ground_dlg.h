#pragma once
#include <QDialog>
#include <functional>

namespace vorn::setup::ui {

// The full-screen background window: maximised, titled with the product name, painted
// in the product colour; once open it runs the wizard and closes when that ends.
class CGroundDlg : public QDialog {
    Q_OBJECT
public:
    CGroundDlg(const QString &productName, std::function<void(QWidget *owner)> runWizard,
               QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::function<void(QWidget *)> runWizard_;
    bool started_ = false;
};

} // namespace vorn::setup::ui
