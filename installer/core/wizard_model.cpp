/*
 * Moves the wizard through Welcome, Licence, UserInfo, Folder and Install, then back to Welcome in
 * finish mode. Each step sets the current page, the page index, the state of the three buttons and
 * the focus target, then calls notify so the view redraws from the model. Next on the folder page
 * checks for disk space, then runs the installer synchronously inside next(). Whatever the result,
 * the wizard returns to the welcome page, where Cancel now reads Finish.
 */
#include "wizard_model.h"

namespace vorn::setup {

bool userInfoNeedsRework(const UserDetails &details, Language language, SetupPrompts &prompts) {
    // When company, e-mail and telephone are all filled in, the user is never asked.
    if (!details.company.isEmpty() && !details.email.isEmpty() && !details.telephone.isEmpty())
        return false;
    return prompts.askYesNo(loadString(IdsFeedbackQuestion, language), QString());
}

WizardModel::WizardModel(Language language, SetupPrompts &prompts, InstallRunner runInstall)
    : language_(language), prompts_(prompts), runInstall_(std::move(runInstall)) {
    // Back starts disabled because the welcome page has nothing before it; prev() on Welcome falls
    // to its default case anyway.
    prev_ = {true, false, text(IdsPrev)};
    next_ = {true, true, text(IdsNext)};
    cancel_ = {true, true, text(IdsCancel)};
}

QString WizardModel::welcomeText() const {
    if (welcomeMode_) return text(IdsWelcome);
    return text(installed_ ? IdsFinished : IdsNotInstalled);
}

void WizardModel::notify() {
    if (changed) changed();
}

void WizardModel::setAgreed(bool agreed) {
    agreed_ = agreed;
    // Agreement only gates Next while the licence page is showing; on other pages the flag is just
    // stored for the moment Licence opens.
    if (page_ == WizardPage::Licence) next_.enabled = agreed;
    notify();
}

void WizardModel::next() {
    if (!next_.visible || !next_.enabled) return;
    switch (page_) {
    case WizardPage::Welcome:
        page_ = WizardPage::Licence;
        index_ = 1;
        next_.enabled = agreed_;
        focus_ = agreed_ ? FocusTarget::NextButton : FocusTarget::AgreeChoice;
        prev_.enabled = true;
        break;
    case WizardPage::Licence:
        if (!agreed_) return;
        page_ = WizardPage::UserInfo;
        index_ = 2;
        focus_ = FocusTarget::Company;
        break;
    case WizardPage::UserInfo:
        if (collectUserDetails) collectUserDetails();
        // A Yes answer keeps the user on this page; the state is unchanged, so no notify is
        // needed.
        if (userInfoNeedsRework(details_, language_, prompts_)) return;
        page_ = WizardPage::Folder;
        index_ = 3;
        next_.text = text(IdsInstall);
        focus_ = FocusTarget::NextButton;
        break;
    case WizardPage::Folder:
        if (refusedForSpace()) return;
        page_ = WizardPage::Install;
        prev_.visible = false;
        next_.visible = false;
        cancel_.enabled = false; // no input is taken while the engine runs
        // This notify comes before the runner blocks, so the view can show the install page with
        // no buttons while the engine works.
        notify();
        // With no runner set, the run counts as a success.
        installed_ = !runInstall_ || runInstall_(installPath_, details_);
        page_ = WizardPage::Welcome;
        welcomeMode_ = false;
        // Cancel becomes Finish, and finished_ makes requestClose accept it without asking.
        cancel_ = {true, true, text(IdsFinish)};
        finished_ = true;
        focus_ = FocusTarget::CancelButton;
        break;
    case WizardPage::Install:
        return;
    }
    notify();
}

void WizardModel::prev() {
    if (!prev_.visible || !prev_.enabled) return;
    switch (page_) {
    case WizardPage::Licence:
        page_ = WizardPage::Welcome;
        welcomeMode_ = true;
        prev_.enabled = false;
        next_.enabled = true;
        focus_ = FocusTarget::NextButton;
        index_ = 0;
        break;
    case WizardPage::UserInfo:
        page_ = WizardPage::Licence;
        index_ = 1;
        focus_ = FocusTarget::NextButton; // agreed, or the user could not have gone on
        break;
    case WizardPage::Folder:
        page_ = WizardPage::UserInfo;
        next_.text = text(IdsNext);
        index_ = 2;
        focus_ = FocusTarget::Company;
        break;
    default:
        return;
    }
    notify();
}

bool WizardModel::refusedForSpace() {
    const QString shortage = spaceShortage ? spaceShortage(installPath_) : QString();
    if (shortage.isEmpty()) return false;
    // The box has no caption, as the rollback message: the program's name means
    // nothing to the user.
    prompts_.showMessage(text(IdsInstallCannotStart).arg(shortage), QString());
    // Focus returns to Next (Install) so the user can try again after freeing space or choosing
    // another folder.
    focus_ = FocusTarget::NextButton;
    notify();
    return true;
}

bool WizardModel::requestClose() {
    if (finished_) return true;
    // A close request during the install page is refused without asking the user.
    if (page_ == WizardPage::Install) return false;
    return prompts_.askYesNo(text(IdsExitQuestion), QStringLiteral("Setup"));
}

} // namespace vorn::setup
