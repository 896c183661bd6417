/*
 * Exercises the setup wizard's Qt widgets end to end: CSetupDlg and its pages, the question,
 * yes/no and folder-browser dialogs, and the ground window. When no display is configured, it runs
 * on the offscreen platform. Frame builds a CSetupDlg from WizardSettings with a fixed product,
 * licence and /opt/ plus Tools/ folder, a ScriptedPrompts and an install callback that records its
 * arguments and reports progress. Controls are looked up by numeric id through findControlAs.
 * Tests click and type through QTest, then read visibility, texts and the model behind the dialog.
 * Modal boxes are answered from zero-delay QTimer callbacks that fire once the box's event loop is
 * running.
 */
#include "dialog_units.h"
#include "folder_browser_dlg.h"
#include "folder_page.h"
#include "ground_dlg.h"
#include "install_page.h"
#include "licence_page.h"
#include "message_dlg.h"
#include "scripted_prompts.h"
#include "setup_dlg.h"
#include "ui_language.h"
#include "user_info_page.h"
#include "welcome_page.h"
#include "widget_prompts.h"
#include "yes_no_box.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace vorn::setup;
using namespace vorn::setup::ui;
using vorn::setup::test::ScriptedPrompts;

namespace {

// Builds and shows one wizard dialog. Ids repeat across parents: 1002 is the Next button on the
// dialog and the telephone field on the user info page.
struct Frame {
    ScriptedPrompts prompts;
    QString installedTo;
    UserDetails installedWith;
    QStringList statusSeen;
    // Held by pointer so it is built in the constructor body after the settings are filled.
    // Because it is declared after prompts, it is destroyed before the prompts it was given.
    std::unique_ptr<CSetupDlg> dlg;

    explicit Frame(Language language,
                   std::function<QString(const QString &)> spaceShortage = nullptr) {
        WizardSettings s;
        s.spaceShortage = std::move(spaceShortage);
        s.language = language;
        s.productName = "VornTest VRD";
        s.licenceText = "Licence 1.23.456789";
        // The base folder and folder are joined to the "/opt/Tools/" path that the folder page
        // shows and the install receives.
        s.baseFolder = "/opt/";
        s.folder = "Tools/";

        // Reports 20 percent and a status, then reads the install page's status label (1019) while
        // the install is still running. This proves the status reaches the widget during the call,
        // not only after it. Returning true reports success.
        s.install = [this](const QString &path, const UserDetails &d, InstallProgress &progress,
                           SetupPrompts &) {
            installedTo = path;
            installedWith = d;
            progress.setProgress(20);
            progress.setStatus("Register...");
            statusSeen << findControlAs<QLabel>(dlg->installPage(), 1019)->text();
            return true;
        };
        dlg = std::make_unique<CSetupDlg>(s, &prompts);
        dlg->show();
    }
    // On the dialog, 1002 is Next, 1003 is Prev and 2 is Cancel, which becomes Finish at the end.
    QPushButton *button(int id) const { return findControlAs<QPushButton>(dlg.get(), id); }
    WizardModel &model() const { return dlg->model(); }
    void click(int id) const { QTest::mouseClick(button(id), Qt::LeftButton); }
    // Mirrors the model test's helper through real input. It clicks Next, checks the agree radio
    // 1004, clicks Next, then types company (1001), e-mail (1013) and telephone (1002) before
    // clicking Next again.
    void toFolderPage() const {
        click(1002);
        control<QRadioButton>(dlg->licencePage(), 1004)->click();
        click(1002);
        QTest::keyClicks(control<QLineEdit>(dlg->userInfoPage(), 1001), "ACME");
        QTest::keyClicks(control<QLineEdit>(dlg->userInfoPage(), 1013), "qa@acme.test");
        QTest::keyClicks(control<QLineEdit>(dlg->userInfoPage(), 1002), "555-01");
        click(1002);
    }
    template <class T> T *control(QWidget *page, int id) const {
        return findControlAs<T>(page, id);
    }
};

} // namespace

TEST(WizardWindow, WalksThroughEveryPageInBothLanguages) {
    struct Case {
        Language language;
        const char16_t *next, *prev, *cancel, *install, *finish, *company, *agree;
    };
    const Case cases[] = {
        {Language::English, u"Next", u"Prev", u"Cancel", u"Install", u"Finish", u"Company：",
         u"I agress the terms in the license agreement"},
        {Language::Chinese, u"下一步", u"上一步", u"取消", u"安装", u"完成", u"公司名称：",
         u"我同意以上的授权协议"},
    };
    for (const Case &c : cases) {
        Frame f(c.language);
        EXPECT_EQ(f.button(1002)->text(), QString::fromUtf16(c.next));
        EXPECT_EQ(f.button(1003)->text(), QString::fromUtf16(c.prev));
        EXPECT_EQ(f.button(2)->text(), QString::fromUtf16(c.cancel));
        EXPECT_FALSE(f.button(1003)->isEnabled());
        EXPECT_TRUE(f.dlg->welcomePage()->isVisible());
        EXPECT_EQ(f.control<QLabel>(f.dlg->welcomePage(), 1010)->text(),
                  loadString(IdsWelcome, c.language));
        // Pins where the page widget sits inside the dialog and its size.
        EXPECT_EQ(f.dlg->welcomePage()->geometry(), QRect(0, 80, 520, 250));

        f.click(1002);
        ASSERT_TRUE(f.dlg->licencePage()->isVisible());
        EXPECT_EQ(f.control<QPlainTextEdit>(f.dlg->licencePage(), 1000)->toPlainText(),
                  "Licence 1.23.456789");
        auto *agree = f.control<QRadioButton>(f.dlg->licencePage(), 1004);
        auto *decline = f.control<QRadioButton>(f.dlg->licencePage(), 1005);
        EXPECT_EQ(agree->text(), QString::fromUtf16(c.agree));
        // Decline starts checked, so Next begins disabled.
        EXPECT_TRUE(decline->isChecked());
        EXPECT_FALSE(f.button(1002)->isEnabled());
        // Toggling the radios both ways shows that Next follows the current choice, not just the
        // first click.
        agree->click();
        EXPECT_TRUE(f.button(1002)->isEnabled());
        decline->click();
        EXPECT_FALSE(f.button(1002)->isEnabled());
        agree->click();

        f.click(1002);
        QWidget *info = f.dlg->userInfoPage();
        ASSERT_TRUE(info->isVisible());
        EXPECT_EQ(f.control<QLabel>(info, 1010)->text(), QString::fromUtf16(c.company));
        QTest::keyClicks(f.control<QLineEdit>(info, 1001), "ACME");
        QTest::keyClicks(f.control<QLineEdit>(info, 1013), "qa@acme.test");
        QTest::keyClicks(f.control<QLineEdit>(info, 1002), "555-01");
        f.click(1002);
        ASSERT_TRUE(f.dlg->folderPage()->isVisible());
        // All fields were filled, so no feedback question was asked on the way to Folder.
        EXPECT_TRUE(f.prompts.asked.isEmpty());
        EXPECT_EQ(f.button(1002)->text(), QString::fromUtf16(c.install));
        EXPECT_EQ(f.control<QLineEdit>(f.dlg->folderPage(), 1015)->text(), "/opt/Tools/");

        f.click(1002);
        EXPECT_EQ(f.installedTo, "/opt/Tools/");
        EXPECT_EQ(f.installedWith.company, "ACME");
        EXPECT_EQ(f.installedWith.email, "qa@acme.test");
        EXPECT_EQ(f.installedWith.telephone, "555-01");
        // Exactly one status was read, and it is the text the callback set, taken from the label
        // during the install.
        EXPECT_EQ(f.statusSeen, QStringList{"Register..."});
        EXPECT_EQ(f.control<QProgressBar>(f.dlg->installPage(), 1006)->value(), 20);
        // The install page is hidden again, and the welcome page comes back in its finished form.
        EXPECT_TRUE(f.dlg->welcomePage()->isVisible());
        EXPECT_FALSE(f.dlg->installPage()->isVisible());
        EXPECT_EQ(f.control<QLabel>(f.dlg->welcomePage(), 1010)->text(),
                  loadString(IdsFinished, c.language));
        EXPECT_FALSE(f.button(1002)->isVisible());
        EXPECT_FALSE(f.button(1003)->isVisible());
        EXPECT_EQ(f.button(2)->text(), QString::fromUtf16(c.finish));
        // Finish closes the dialog without asking anything.
        f.click(2);
        EXPECT_FALSE(f.dlg->isVisible());
        EXPECT_TRUE(f.prompts.asked.isEmpty());
    }
}

// Escape goes through the same close question as the close box. No keeps both the dialog and the
// current page; Yes lets close() hide it. Both questions are recorded with the same text and
// caption.
TEST(WizardWindow, EscapeAsksBeforeClosing) {
    Frame f(Language::English);
    f.click(1002);
    f.prompts.yesNoAnswers = {false};
    QTest::keyClick(f.dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(f.dlg->isVisible());
    EXPECT_TRUE(f.dlg->licencePage()->isVisible());
    f.prompts.yesNoAnswers = {true};
    f.dlg->close(); // the close box
    EXPECT_FALSE(f.dlg->isVisible());
    EXPECT_EQ(f.prompts.asked,
              (QStringList{"Setup not finish, exit now?", "Setup not finish, exit now?"}));
    EXPECT_EQ(f.prompts.captions, (QStringList{"Setup", "Setup"}));
}

// Enter presses Next on every page whenever it is enabled, wherever the focus is,
// and each page opens with the focus on its first input.
TEST(WizardWindow, EnterPressesNextAndPagesOpenWithTheFocusOnTheirFirstInput) {
    Frame f(Language::English);
    // The focus checks below need the window to be active; without it, focusWidget() would not be
    // the dialog's widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.dlg.get()));
    // Sends Return to whichever widget holds the focus at that moment, as a user's key press
    // would.
    auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    // Next is the default button, which is how Return from the other widgets reaches it.
    EXPECT_TRUE(f.button(1002)->isDefault());
    EXPECT_EQ(QApplication::focusWidget(), f.button(1002));
    enter();
    ASSERT_TRUE(f.dlg->licencePage()->isVisible());
    auto *agree = f.control<QRadioButton>(f.dlg->licencePage(), 1004);
    EXPECT_EQ(QApplication::focusWidget(), agree);
    enter(); // declined: Next is disabled and Enter does nothing
    EXPECT_TRUE(f.dlg->licencePage()->isVisible());
    // Space on the focused radio checks it, enabling Next.
    QTest::keyClick(agree, Qt::Key_Space);
    ASSERT_TRUE(agree->isChecked());
    enter();
    QWidget *info = f.dlg->userInfoPage();
    ASSERT_TRUE(info->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f.control<QLineEdit>(info, 1001));
    // Relies on the tab order company, e-mail, Tel: each text goes into the focused field, then
    // Tab moves on. The check afterwards proves the third text landed in Tel.
    for (const char *text : {"ACME", "qa@acme.test", "555-01"}) { // company, e-mail, Tel
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(f.control<QLineEdit>(info, 1002)->text(), "555-01");
    f.button(1003)->setFocus(); // Enter with the focus on Prev still goes forward
    enter();
    EXPECT_TRUE(f.dlg->folderPage()->isVisible()) << "Enter on Prev went back";
    // Coming back to the user info page, focus returns to its first field.
    f.click(1003);
    ASSERT_TRUE(info->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f.control<QLineEdit>(info, 1001));
    f.control<QLineEdit>(info, 1002)->setFocus(); // the Tel field, the last one
    enter();
    ASSERT_TRUE(f.dlg->folderPage()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f.button(1002));
    // Focuses the Change button (1005) and swaps in a chooser that fails the test if called.
    // Return must still install through the default Next, not open the browser.
    f.control<QPushButton>(f.dlg->folderPage(), 1005)->setFocus(); // Change
    f.dlg->folderPage()->setFolderChooser([](const QString &) -> std::optional<QString> {
        ADD_FAILURE() << "Enter opened the folder browser";
        return std::nullopt;
    });
    enter();
    EXPECT_EQ(f.installedTo, "/opt/Tools/");
    ASSERT_TRUE(f.model().finished());
    // After finishing, focus sits on the Finish button, so Return closes the dialog.
    EXPECT_EQ(QApplication::focusWidget(), f.button(2));
    enter(); // Finish
    EXPECT_FALSE(f.dlg->isVisible());
    EXPECT_TRUE(f.prompts.asked.isEmpty());
}

// Install with too little room says why and leaves the user on the folder page, with
// the buttons to go back, choose another folder or try again.
TEST(WizardWindow, InstallWithTooLittleSpaceKeepsTheFolderPage) {
    for (Language language : {Language::English, Language::Chinese}) {
        bool room = false;
        bool installPageShown = false;
        // The hook needs the Frame, but it is created before f exists. The pointer is set right
        // after construction, and the hook runs only on the Install click.
        Frame *frame = nullptr;
        Frame f(language, [&](const QString &path) {
            // Records whether the install page was already showing when space was checked. The
            // check must come before the page switch.
            installPageShown = frame->dlg->installPage()->isVisible();
            // An empty string means there is enough room; any other text is the reason shown to
            // the user.
            return room ? QString() : "not enough disk space in " + path;
        });
        frame = &f;
        f.toFolderPage();
        ASSERT_TRUE(f.dlg->folderPage()->isVisible());
        f.click(1002);
        // The dialog wraps the hook's reason into IdsInstallCannotStart via arg() and shows it as
        // a single message.
        EXPECT_EQ(f.prompts.messages,
                  QStringList{loadString(IdsInstallCannotStart, language)
                                  .arg("not enough disk space in /opt/Tools/")});
        EXPECT_FALSE(installPageShown);
        EXPECT_TRUE(f.installedTo.isEmpty());
        EXPECT_TRUE(f.dlg->folderPage()->isVisible());
        EXPECT_FALSE(f.dlg->installPage()->isVisible());
        // Next, Prev and Cancel all stay visible and enabled, so the user can retry, go back or
        // leave.
        for (int id : {1002, 1003, 2})
            EXPECT_TRUE(f.button(id)->isVisible() && f.button(id)->isEnabled()) << id;
        EXPECT_EQ(f.button(1002)->text(), loadString(IdsInstall, language));

        // With room now reported, the same Install click goes on and finishes, with no second
        // message.
        room = true;
        f.click(1002);
        EXPECT_EQ(f.installedTo, "/opt/Tools/");
        EXPECT_TRUE(f.model().finished());
        EXPECT_EQ(f.prompts.messages.size(), 1);
    }
}

// A dialog frame: caption, system menu and close box, nothing to minimise or maximise;
// and no box shows the program's file name as its caption.
TEST(WizardWindow, FrameAndCaptions) {
    Frame f(Language::English);
    const Qt::WindowFlags flags = f.dlg->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // A question box gets a blank caption and never "setup" as its window title.
    CMessageDlg box("question", Language::English);
    EXPECT_TRUE(box.windowTitle().trimmed().isEmpty());
    EXPECT_NE(box.windowHandle() ? box.windowHandle()->title() : box.windowTitle(), "setup");
    // The path field is read-only, and its base colour matches the window colour, so it reads as
    // text rather than an input.
    auto *path = f.control<QLineEdit>(f.dlg->folderPage(), 1015);
    EXPECT_TRUE(path->isReadOnly());
    EXPECT_EQ(path->palette().color(QPalette::Base), path->palette().color(QPalette::Window));
}

// A Yes / No box has no Cancel: Escape and the close box leave it open until the
// user answers.
TEST(WizardWindow, YesNoBoxIgnoresEscape) {
    for (bool answer : {true, false}) {
        QWidget owner;
        WidgetPrompts prompts(Language::English, &owner);
        bool stayedOpen = false;
        // Fires after askYesNo has opened its modal box. It tries Escape and close(), notes
        // whether the box survived both, then clicks the chosen answer so askYesNo returns.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            // Read after both close attempts: the box must still be open.
            stayedOpen = box->isVisible();
            EXPECT_TRUE(box->windowTitle().trimmed().isEmpty());
            box->button(answer ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(prompts.askYesNo(loadString(IdsFeedbackQuestion, Language::English), QString()),
                  answer);
        EXPECT_TRUE(stayedOpen);
    }
}

TEST(WizardWindow, FolderChoiceAppendsTheProductFolder) {
    Frame f(Language::English);
    auto *page = f.dlg->folderPage();
    QString openedOn;
    std::optional<QString> answer = QString("/srv/apps");
    // The chooser gets the base folder to open on and returns the chosen folder, or nullopt when
    // cancelled.
    page->setFolderChooser([&](const QString &base) {
        openedOn = base;
        return answer;
    });
    page->browse();
    EXPECT_EQ(openedOn, "/opt/");
    // The chosen folder gets the product folder "Tools/" appended, with a slash between them.
    EXPECT_EQ(page->installPath(), "/srv/apps/Tools/");
    answer = std::nullopt; // cancelled: unchanged
    page->browse();
    EXPECT_EQ(page->installPath(), "/srv/apps/Tools/");
    answer = QString("/");
    page->browse();
    // Choosing the root gives "/Tools/" with a single slash, so no separator is doubled.
    EXPECT_EQ(page->installPath(), "/Tools/");
}

TEST(WizardWindow, FolderBrowserShowsTheShortenedSelection) {
    QTemporaryDir dir;
    const QString deep = dir.path() + "/a-rather-long-folder-name-for-the-status-line";
    ASSERT_TRUE(QDir().mkpath(deep));
    CFolderBrowserDlg browser(deep);
    EXPECT_EQ(browser.windowTitle(), "Current Selection");
    EXPECT_EQ(browser.selectedFolder(), deep);
    // The status line keeps the first 35 characters of a longer path and adds "..."; a short path
    // like "/" is shown whole.
    EXPECT_EQ(browser.statusText(), deep.left(35) + "...");
    browser.selectFolder("/");
    EXPECT_EQ(browser.statusText(), "/");
    // A base folder that does not exist yet: its nearest existing parent.
    browser.selectFolder(deep + "/not/there/yet/");
    EXPECT_EQ(browser.selectedFolder(), deep);
}

// Chinese shows Qt's own standard buttons in Chinese too.
TEST(WizardWindow, StandardButtonsInTheUiLanguage) {
    // applyUiLanguage returns false when Qt's translations cannot be loaded, which would make the
    // Chinese label checks meaningless.
    ASSERT_TRUE(applyUiLanguage(Language::Chinese)) << "qt6-translations-l10n is missing";
    YesNoBox box("?", QString(), nullptr);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains(u"是"));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().contains(u"否"));
    CFolderBrowserDlg browser("/");
    auto *buttons = browser.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Ok)->text().contains(u"确定"));
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)->text().contains(u"取消"));
    // Switches back to English so later tests see English standard buttons. The '&' is removed
    // because it is the shortcut marker in button labels.
    applyUiLanguage(Language::English);
    YesNoBox english("?", QString(), nullptr);
    EXPECT_EQ(english.button(QMessageBox::Yes)->text().remove(u'&'), "Yes");
}

TEST(WizardWindow, QuestionBoxButtons) {
    struct Case {
        int id;
        int result;
        bool toAll;
        const char16_t *text;
    };
    // Maps each button to its exec() result and toAll flag: 1023 gives 1 with toAll, 1022 gives 2
    // with toAll, 1021 gives 1 and 1024 gives 2, both without toAll.
    const Case cases[] = {{1023, 1, true, u"全是"},
                          {1022, 2, true, u"全否"},
                          {1021, 1, false, u"是"},
                          {1024, 2, false, u"否"}};
    for (const Case &c : cases) {
        CMessageDlg box("Database file x.mdb already exist", Language::Chinese);
        auto *button = findControlAs<QPushButton>(&box, c.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf16(c.text));
        // Scheduled with zero delay so the click lands once exec() is running its event loop.
        QTimer::singleShot(0, button, [button] { button->click(); });
        EXPECT_EQ(box.exec(), c.result) << c.id;
        EXPECT_EQ(box.toAll(), c.toAll) << c.id;
    }
    CMessageDlg box("question", Language::English);
    EXPECT_EQ(findControlAs<QLabel>(&box, 1019)->text(), "question");
    // No (1024) is the default button. Escape ends the box the same way, returning 2 with toAll
    // false.
    EXPECT_TRUE(findControlAs<QPushButton>(&box, 1024)->isDefault());
    QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(box.exec(), 2);
    EXPECT_FALSE(box.toAll());
}

TEST(GroundWindow, RunsTheWizardOnceAndClosesAfterIt) {
    int runs = 0;
    QWidget *owner = nullptr;
    // The callback stands in for running the wizard. It receives the ground window as its owner,
    // and exec() returning Accepted shows the window closes itself once the callback returns.
    CGroundDlg ground("VornTest VRD", [&](QWidget *w) {
        ++runs;
        owner = w;
    });
    EXPECT_EQ(ground.exec(), QDialog::Accepted);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(owner, &ground);
    EXPECT_EQ(ground.windowTitle(), "VornTest VRD");
    EXPECT_TRUE(ground.windowState() & Qt::WindowMaximized);
    const QImage painted = ground.grab().toImage();
    // The ground window is shown maximised, and its centre pixel has the fixed background colour.
    EXPECT_EQ(painted.pixelColor(painted.width() / 2, painted.height() / 2), QColor(20, 100, 130));
}

int main(int argc, char **argv) {
    // Test discovery runs the binary outside ctest's environment: no display there.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication is created first, so it takes its own arguments out of argv before GoogleTest
    // parses the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
