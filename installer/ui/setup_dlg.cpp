#include "setup_dlg.h"

#include "artwork.h"
#include "dialog_units.h"
#include "folder_page.h"
#include "install_page.h"
#include "licence_page.h"
#include "product_icon.h"
#include "ui_language.h"
#include "user_info_page.h"
#include "welcome_page.h"
#include "widget_prompts.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace vorn::setup::ui {
namespace {

constexpr QRect kPageRect(0, 80, 520, 250);

QFrame *etchedLine() {
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

CSetupDlg::CSetupDlg(WizardSettings settings, SetupPrompts *prompts, QWidget *parent)
    : QDialog(parent), settings_(std::move(settings)) {
    if (!prompts) {
        ownPrompts_ = std::make_unique<WidgetPrompts>(settings_.language, this);
        prompts = ownPrompts_.get();
    }
    prompts_ = prompts;
    const Language lang = settings_.language;
    // A dialog frame: caption, system menu and close box. Minimising it would leave
    // only the background window, which has no way to bring it back.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(uiTextFont(settings_.language));
    setWindowTitle(QStringLiteral("Setup"));
    setWindowIcon(productIcon());
    banner_ = setupBanner();
    const DialogUnits du;
    setFixedSize(std::max(du.x(347), kPageRect.right() + 1),
                 std::max(du.y(239), kPageRect.bottom() + 1 + du.y(30)));

    // The button row sits at the bottom of the frame, whatever the font's height.
    const int rowTop = height() - du.y(239 - 204);
    auto place = [&](QWidget *w, int id, int x, int yOffset, int wd, int ht) {
        w->setParent(this);
        w->setGeometry(du.x(x), rowTop + du.y(yOffset), du.x(wd), du.y(ht));
        if (id >= 0) setControlId(w, id);
    };
    place(etchedLine(), -1, 0, 4, 290, 1);
    auto *brand = new QLabel(QStringLiteral("VornTest Setup"));
    brand->setEnabled(false);
    place(brand, -1, 291, 0, 42, 8);
    brand->adjustSize();
    // The right-hand line starts after the text, however wide the font draws it.
    auto *rightLine = etchedLine();
    place(rightLine, -1, 335, 4, 12, 1);
    const int lineLeft = std::max(rightLine->x(), brand->geometry().right() + 2);
    rightLine->setGeometry(lineLeft, rightLine->y(), std::max(0, width() - lineLeft),
                           rightLine->height());
    prev_ = new QPushButton(loadString(IdsPrev, lang));
    next_ = new QPushButton(loadString(IdsNext, lang));
    cancel_ = new QPushButton(loadString(IdsCancel, lang));
    place(prev_, 1003, 138, 11, 50, 19);
    place(next_, 1002, 198, 11, 50, 19);
    place(cancel_, 2, 290, 11, 50, 19);
    // Next is the default button: Enter presses it on every page, wherever the focus
    // is, so Prev and Cancel must not take the default role when they get the focus.
    next_->setDefault(true);
    prev_->setAutoDefault(false);
    cancel_->setAutoDefault(false);

    // Pages in their creation order: welcome, licence, install, user information, folder.
    welcome_ = new CWelcomeDlg(loadString(IdsMaker, lang), this);
    licence_ = new CLicensedDlg(loadString(IdsAgree, lang), loadString(IdsDecline, lang), this);
    install_ = new CInstallDlg(lang, this);
    userInfo_ = new CUserInfoDlg(lang, this);
    folder_ = new CFolderDlg(lang, this);
    for (QWidget *page : {static_cast<QWidget *>(welcome_), static_cast<QWidget *>(licence_),
                          static_cast<QWidget *>(install_), static_cast<QWidget *>(userInfo_),
                          static_cast<QWidget *>(folder_)})
        page->setGeometry(kPageRect);
    licence_->setLicenceText(settings_.licenceText);
    folder_->setFolders(settings_.baseFolder, settings_.folder);

    model_ = std::make_unique<WizardModel>(
        lang, *prompts_, [this](const QString &path, const UserDetails &details) {
            return !settings_.install ||
                   settings_.install(path, details, install_->progress(), *prompts_);
        });
    model_->collectUserDetails = [this] { model_->setUserDetails(userInfo_->details()); };
    model_->spaceShortage = settings_.spaceShortage;
    model_->changed = [this] { refresh(); };
    connect(licence_, &CLicensedDlg::agreementChanged, this,
            [this](int agreed) { model_->setAgreed(agreed == 1); });
    connect(next_, &QPushButton::clicked, this, [this] {
        model_->setInstallPath(folder_->installPath());
        model_->next();
    });
    connect(prev_, &QPushButton::clicked, this, [this] { model_->prev(); });
    connect(cancel_, &QPushButton::clicked, this, &CSetupDlg::reject);
    refresh();
    focusOpenedPage();
}

CSetupDlg::~CSetupDlg() = default;

void CSetupDlg::refresh() {
    const WizardPage page = model_->page();
    welcome_->setMainText(model_->welcomeText());
    welcome_->setVisible(page == WizardPage::Welcome);
    licence_->setVisible(page == WizardPage::Licence);
    userInfo_->setVisible(page == WizardPage::UserInfo);
    folder_->setVisible(page == WizardPage::Folder);
    install_->setVisible(page == WizardPage::Install);
    auto apply = [](QPushButton *button, const ButtonView &view) {
        button->setVisible(view.visible);
        button->setEnabled(view.enabled);
        button->setText(view.text);
    };
    apply(prev_, model_->prevButton());
    apply(next_, model_->nextButton());
    apply(cancel_, model_->cancelButton());
    // Once Next is gone for good, Enter presses Finish.
    cancel_->setDefault(model_->finished());
    if (page != shownPage_ || model_->finished() != shownFinished_) focusOpenedPage();
    shownPage_ = page;
    shownFinished_ = model_->finished();
    if (page == WizardPage::Install) repaint();
}

void CSetupDlg::focusOpenedPage() {
    switch (model_->focus()) {
    case FocusTarget::NextButton:
        next_->setFocus();
        break;
    case FocusTarget::AgreeChoice:
        licence_->agreeChoice()->setFocus();
        break;
    case FocusTarget::Company:
        userInfo_->companyField()->setFocus();
        break;
    case FocusTarget::CancelButton:
        cancel_->setFocus();
        break;
    }
}

void CSetupDlg::reject() {
    if (model_->requestClose()) QDialog::reject();
}

void CSetupDlg::paintEvent(QPaintEvent *event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(0, 0, banner_);
    // A font with wider letters makes the frame wider than the banner: its last
    // colour carries on to the edge.
    if (width() > banner_.width())
        painter.fillRect(banner_.width(), 0, width() - banner_.width(), banner_.height(),
                         banner_.toImage().pixelColor(banner_.width() - 1, 0));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(15, 55, settings_.productName);
}

} // namespace vorn::setup::ui
