/*
 * Drives WizardModel without any widgets, checking page order, button labels and states, focus
 * targets, close questions and the install call in English and Chinese. Wizard pairs the model
 * with a ScriptedPrompts, whose yesNoAnswers the tests preload and whose asked, captions and
 * messages lists they read back. It also supplies an install callback that counts its calls, keeps
 * the path and details it was given, and returns installSucceeds. Each test builds a fresh Wizard,
 * steps it with next(), prev() and the setters, then reads page(), the three buttons, focus() and
 * the recorded prompts.
 */
#include "disk_space.h"
#include "scripted_prompts.h"
#include "wizard_model.h"

#include <gtest/gtest.h>

using namespace vorn::setup;
using vorn::setup::test::ScriptedPrompts;

namespace {

// Member order matters here. prompts and the recording fields are declared before model, so they
// already exist when model's constructor takes a reference to prompts and a callback that captures
// this.
struct Wizard {
    ScriptedPrompts prompts;
    int installs = 0;
    // The install callback returns this value. Setting it to false makes the model see a failed,
    // rolled-back run.
    bool installSucceeds = true;
    QString installedTo;
    UserDetails installedWith;
    WizardModel model;

    explicit Wizard(Language language = Language::English)
        : model(language, prompts, [this](const QString &path, const UserDetails &d) {
              ++installs;
              installedTo = path;
              installedWith = d;
              return installSucceeds;
          }) {}

    // Goes Welcome, Licence, agree, UserInfo, then Folder. All three details are non-empty, so the
    // feedback question from the incomplete-details test is not asked on the way.
    void toFolderPage() {
        model.next();
        model.setAgreed(true);
        model.next();
        model.setUserDetails({"ACME", "555", "a@b.c"});
        model.next();
    }
};

} // namespace

// For each language, walks the model from Welcome to the install. It checks that Next is disabled
// until the licence is agreed and that its label becomes Install only on the Folder page. After
// the install, the model reuses the Welcome page in finished mode, showing only Cancel, now
// labelled Finish.
TEST(WizardModel, ButtonsFollowThePagesInBothLanguages) {
    struct Case {
        Language language;
        const char16_t *next, *install, *finish;
    };
    for (const Case &c : {Case{Language::English, u"Next", u"Install", u"Finish"},
                          Case{Language::Chinese, u"下一步", u"安装", u"完成"}}) {
        Wizard w(c.language);
        EXPECT_EQ(w.model.page(), WizardPage::Welcome);
        EXPECT_FALSE(w.model.prevButton().enabled);
        EXPECT_EQ(w.model.nextButton().text, QString::fromUtf16(c.next));

        w.model.next(); // licence, not agreed yet
        EXPECT_EQ(w.model.page(), WizardPage::Licence);
        EXPECT_TRUE(w.model.prevButton().enabled);
        EXPECT_FALSE(w.model.nextButton().enabled);
        // With Next disabled on the licence page, focus goes to the agree choice instead.
        EXPECT_EQ(w.model.focus(), FocusTarget::AgreeChoice);
        w.model.next(); // declined: nothing happens
        EXPECT_EQ(w.model.page(), WizardPage::Licence);

        w.model.setAgreed(true);
        EXPECT_TRUE(w.model.nextButton().enabled);
        w.model.next();
        w.model.setUserDetails({"ACME", "555", "a@b.c"});
        w.model.next();
        EXPECT_EQ(w.model.page(), WizardPage::Folder);
        EXPECT_EQ(w.model.nextButton().text, QString::fromUtf16(c.install));
        // Going back from Folder restores the Next label, so the label follows the current page
        // rather than being set once.
        w.model.prev();
        EXPECT_EQ(w.model.nextButton().text, QString::fromUtf16(c.next));
        w.model.next();

        w.model.setInstallPath("/opt/Tools/");
        w.model.next();
        EXPECT_EQ(w.installs, 1);
        EXPECT_EQ(w.installedTo, "/opt/Tools/");
        EXPECT_EQ(w.installedWith.company, "ACME");
        // The finished state reuses the Welcome page with welcomeMode false, which switches
        // welcomeText from the welcome string to IdsFinished.
        EXPECT_EQ(w.model.page(), WizardPage::Welcome);
        EXPECT_FALSE(w.model.welcomeMode());
        EXPECT_EQ(w.model.welcomeText(), loadString(IdsFinished, c.language));
        EXPECT_FALSE(w.model.prevButton().visible);
        EXPECT_FALSE(w.model.nextButton().visible);
        EXPECT_EQ(w.model.cancelButton().text, QString::fromUtf16(c.finish));
        // requestClose returns true when the window may close. In the finished state it allows
        // this without asking, as the next check confirms.
        EXPECT_TRUE(w.model.requestClose());
        EXPECT_TRUE(w.prompts.asked.isEmpty()); // finished: closes without a question
    }
}

// A run that failed and was rolled back ends on the finish page too, but the page
// says that nothing was installed instead of the success text.
TEST(WizardModel, RolledBackRunDoesNotClaimTheSoftwareIsInstalled) {
    // A failed install still reaches the finished state; finished() and installed() are separate
    // flags, and only the text chosen for the page differs.
    for (const Language language : {Language::English, Language::Chinese}) {
        Wizard w(language);
        w.installSucceeds = false;
        w.toFolderPage();
        w.model.next();
        EXPECT_EQ(w.installs, 1);
        EXPECT_TRUE(w.model.finished());
        EXPECT_FALSE(w.model.installed());
        EXPECT_EQ(w.model.welcomeText(), loadString(IdsNotInstalled, language));
        EXPECT_NE(w.model.welcomeText(), loadString(IdsFinished, language));
        EXPECT_TRUE(w.model.requestClose());
    }
}

// Agreement is kept in the model, not in the page. After Prev and Next, the licence page opens
// with Next already enabled, and focus goes to Next rather than to AgreeChoice.
TEST(WizardModel, AgreementSurvivesGoingBack) {
    Wizard w;
    w.model.next();
    w.model.setAgreed(true);
    w.model.prev();
    EXPECT_EQ(w.model.page(), WizardPage::Welcome);
    EXPECT_TRUE(w.model.welcomeMode());
    EXPECT_EQ(w.model.focus(), FocusTarget::NextButton);
    w.model.next();
    EXPECT_TRUE(w.model.nextButton().enabled);
    EXPECT_EQ(w.model.focus(), FocusTarget::NextButton);
}

// The answers are consumed in order. The first requestClose gets No, so it returns false and the
// page stays on Licence; the second gets Yes and allows the close.
TEST(WizardModel, CancelAsksAndStaysOnNo) {
    Wizard w;
    w.model.next();
    w.prompts.yesNoAnswers = {false, true};
    EXPECT_FALSE(w.model.requestClose());
    EXPECT_EQ(w.model.page(), WizardPage::Licence);
    EXPECT_TRUE(w.model.requestClose());
    ASSERT_EQ(w.prompts.asked.size(), 2);
    EXPECT_EQ(w.prompts.asked[0], "Setup not finish, exit now?");
    EXPECT_EQ(w.prompts.captions[0], "Setup");
}

TEST(WizardModel, IncompleteUserDetailsAskTheFeedbackQuestion) {
    struct Case {
        UserDetails details;
        bool asked;
        bool answerYes;
        WizardPage after;
    };
    // Any empty field triggers the feedback question. Yes keeps the user on UserInfo to fill it
    // in, and No carries on to Folder. The check looks only for empty strings, so three single
    // blanks pass without a question.
    const Case cases[] = {
        {{"ACME", "", "a@b.c"}, true, true, WizardPage::UserInfo},
        {{"ACME", "", "a@b.c"}, true, false, WizardPage::Folder},
        {{"", "", ""}, true, false, WizardPage::Folder},
        {{" ", " ", " "}, false, true, WizardPage::Folder}, // blanks count as content
    };
    for (const Case &c : cases) {
        Wizard w(Language::Chinese);
        w.model.next();
        w.model.setAgreed(true);
        w.model.next();
        // A one-answer queue. In the case where no question is asked, the answer is left unused.
        w.prompts.yesNoAnswers = {c.answerYes};
        w.model.setUserDetails(c.details);
        w.model.next();
        EXPECT_EQ(w.model.page(), c.after);
        EXPECT_EQ(w.prompts.asked.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(w.prompts.asked[0], loadString(IdsFeedbackQuestion, Language::Chinese));
            EXPECT_EQ(w.prompts.captions[0], QString()); // no program name as caption
        }
    }
}

TEST(WizardModel, InstallWithTooLittleSpaceStaysOnTheFolderPage) {
    constexpr uint64_t MB = 1024 * 1024;
    struct Case {
        Language language;
        const char16_t *message;
    };
    // A 20 MB package on one file system with the temporary folder: 2 × 21 MB needed.
    const Case cases[] = {
        {Language::English,
         u"The installation cannot start: not enough disk space in /opt/Tools/: 42.0 MB needed, "
         u"41.0 MB available.\n\nChoose another folder, or free some disk space, then press "
         u"Install again."},
        {Language::Chinese, u"无法开始安装：/opt/Tools/ 所在的磁盘空间不足：需要 42.0 MB，可用 "
                            u"41.0 MB。\n\n请选择其他文件夹，或释放磁盘空间后再单击“安装”。"},
    };
    for (const Case &c : cases) {
        Wizard w(c.language);
        // Captured by reference, so the second next() below sees the raised value without
        // rebuilding the hook.
        uint64_t free = 41 * MB;
        QStringList asked;
        // Replaces the model's space check. It records which path was checked and delegates to the
        // real spaceShortage with a 20 MB package, the "/tmp/" temporary folder, the chosen path
        // and a stubbed free-space query.
        w.model.spaceShortage = [&](const QString &path) {
            asked << path;
            return spaceShortage(
                20 * MB, 0, "/tmp/", path,
                [&](const std::string &) {
                    // The stub answers the same FreeSpace for every path asked about. With 41 MB
                    // free against the 42 MB the message states, the check reports a shortage.
                    return std::optional(vorn::FreeSpace{7, free});
                },
                c.language);
        };
        w.toFolderPage();
        w.model.setInstallPath("/opt/Tools/");
        w.model.next();
        // The check ran once, on the target path, before anything was installed.
        EXPECT_EQ(asked, QStringList{"/opt/Tools/"});
        // The shortage is reported as one message box, and the install callback is not called.
        EXPECT_EQ(w.prompts.messages, QStringList{QString::fromUtf16(c.message)});
        EXPECT_EQ(w.installs, 0);
        // The user stays on Folder with Prev, Install and Cancel all usable, so they can go back,
        // pick another folder or retry.
        EXPECT_EQ(w.model.page(), WizardPage::Folder);
        EXPECT_TRUE(w.model.prevButton().enabled);
        EXPECT_TRUE(w.model.nextButton().visible);
        EXPECT_EQ(w.model.nextButton().text, loadString(IdsInstall, c.language));
        EXPECT_EQ(w.model.focus(), FocusTarget::NextButton);
        EXPECT_TRUE(w.model.cancelButton().enabled);

        free = 42 * MB; // room made: Install goes on
        w.model.next();
        EXPECT_EQ(w.installs, 1);
        // Still one message: a successful retry shows no further warning.
        EXPECT_EQ(w.prompts.messages.size(), 1);
        EXPECT_TRUE(w.model.finished());
    }
}
