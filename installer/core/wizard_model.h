#pragma once
// The wizard's page sequence and button states, free of widgets: the frame window
// is a thin view that shows what this model says and forwards clicks to it.

#include "setup_prompts.h"
#include "string_table.h"

#include <QString>
#include <functional>

namespace vorn::setup {

enum class WizardPage { Welcome = 0, Licence = 1, UserInfo = 2, Folder = 3, Install = 4 };
// Where the keyboard focus goes when a page opens: Company on the user-information
// page, the agree choice on the licence page until the user has agreed, else Next
// (the Finish button once the installation is over).
enum class FocusTarget { NextButton, AgreeChoice, Company, CancelButton };

struct ButtonView {
    bool visible = true;
    bool enabled = true;
    QString text;
};

struct UserDetails {
    QString company;
    QString telephone;
    QString email;
};

// True when the user should fill the page in again: some text is empty (blanks count
// as content) and the user answers Yes to the feedback question. The box has no
// caption: the program's file name means nothing to the user.
bool userInfoNeedsRework(const UserDetails &details, Language language, SetupPrompts &prompts);

class WizardModel {
public:
    // Runs the installation into the given folder with the given details; false
    // when it failed and was rolled back (the user has been told why).
    using InstallRunner = std::function<bool(const QString &installPath, const UserDetails &)>;

    WizardModel(Language language, SetupPrompts &prompts, InstallRunner runInstall);

    void next();
    void prev();
    // Cancel, Escape or the close box; true when the wizard should close.
    bool requestClose();
    // The licence page's choice: agree (true) or decline (false).
    void setAgreed(bool agreed);

    void setUserDetails(const UserDetails &details) { details_ = details; }
    void setInstallPath(const QString &path) { installPath_ = path; }

    WizardPage page() const { return page_; }
    int pageIndex() const { return index_; }
    bool agreed() const { return agreed_; }
    bool finished() const { return finished_; }
    // Whether the finished run installed the product (false after a rollback).
    bool installed() const { return installed_; }
    bool welcomeMode() const { return welcomeMode_; }
    FocusTarget focus() const { return focus_; }
    const UserDetails &userDetails() const { return details_; }
    const QString &installPath() const { return installPath_; }

    ButtonView prevButton() const { return prev_; }
    ButtonView nextButton() const { return next_; }
    ButtonView cancelButton() const { return cancel_; }
    // The text of the welcome page's main line (welcome or finish mode; the finish
    // text says so when the run was rolled back).
    QString welcomeText() const;

    // Called after every change of state, so that the view can refresh itself.
    std::function<void()> changed;
    // Called before Next reads the user details, so that the view can hand them over.
    std::function<void()> collectUserDetails;
    // Asked when Install is pressed, before the installation page opens: empty when
    // the installation path has room, else why not (folder, space needed, space
    // available). On a shortage the user is told and the wizard stays on the folder
    // page, to choose another folder or free some space.
    std::function<QString(const QString &installPath)> spaceShortage;

private:
    QString text(int id) const { return loadString(id, language_); }
    void notify();
    // Tells the user when the installation path lacks room; true when it does.
    bool refusedForSpace();

    Language language_;
    SetupPrompts &prompts_;
    InstallRunner runInstall_;
    WizardPage page_ = WizardPage::Welcome;
    int index_ = 0;
    bool agreed_ = false;
    bool finished_ = false;
    bool installed_ = false;
    bool welcomeMode_ = true;
    FocusTarget focus_ = FocusTarget::NextButton;
    UserDetails details_;
    QString installPath_;
    ButtonView prev_, next_, cancel_;
};

} // namespace vorn::setup
