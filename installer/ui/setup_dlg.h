#pragma once
#include "install_progress.h"
#include "string_table.h"
#include "wizard_model.h"

#include <QDialog>
#include <QPixmap>
#include <functional>
#include <memory>

class QPushButton;

namespace vorn::setup::ui {

class CWelcomeDlg;
class CLicensedDlg;
class CUserInfoDlg;
class CFolderDlg;
class CInstallDlg;
class WidgetPrompts;

// What the frame needs to run: texts and folders from the configuration, and the
// install run it starts from the folder page.
struct WizardSettings {
    Language language = Language::English;
    QString productName;
    QString licenceText;
    QString baseFolder;
    QString folder;
    // False when the run failed and was rolled back.
    std::function<bool(const QString &installPath, const UserDetails &, InstallProgress &,
                       SetupPrompts &)>
        install;
    // The space check made when Install is pressed (see WizardModel::spaceShortage);
    // none when empty.
    std::function<QString(const QString &installPath)> spaceShortage;
};

// The wizard frame: banner, the five pages and the Prev / Next / Cancel buttons, a
// view over WizardModel.
class CSetupDlg : public QDialog {
    Q_OBJECT
public:
    // `prompts` answers the questions; when null, message boxes owned by the frame do.
    CSetupDlg(WizardSettings settings, SetupPrompts *prompts = nullptr, QWidget *parent = nullptr);
    ~CSetupDlg() override;

    WizardModel &model() { return *model_; }
    CWelcomeDlg *welcomePage() const { return welcome_; }
    CLicensedDlg *licencePage() const { return licence_; }
    CUserInfoDlg *userInfoPage() const { return userInfo_; }
    CFolderDlg *folderPage() const { return folder_; }
    CInstallDlg *installPage() const { return install_; }

    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    // Puts the focus where the model says a page starts: its first input, else Next.
    void focusOpenedPage();

    WizardSettings settings_;
    std::unique_ptr<WidgetPrompts> ownPrompts_;
    SetupPrompts *prompts_;
    std::unique_ptr<WizardModel> model_;
    QPixmap banner_;
    CWelcomeDlg *welcome_;
    CLicensedDlg *licence_;
    CInstallDlg *install_;
    CUserInfoDlg *userInfo_;
    CFolderDlg *folder_;
    QPushButton *prev_;
    QPushButton *next_;
    QPushButton *cancel_;
    WizardPage shownPage_ = WizardPage::Welcome;
    bool shownFinished_ = false;
};

} // namespace vorn::setup::ui
