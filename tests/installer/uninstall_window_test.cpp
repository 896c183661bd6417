// The uninstall's progress window, driven through its session on the offscreen
// platform: the question comes first, the window only after Yes, then the progress
// and the closing message in the UI language.

#include "file_digest.h"
#include "install_record.h"
#include "long_message_dlg.h"
#include "sandbox.h"
#include "scripted_prompts.h"
#include "test_files.h"
#include "uninstall_window.h"
#include "widget_prompts.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vorn::setup;
using namespace vorn::setup::test;
using vorn::setup::ui::CUninstallDlg;

namespace {

// Notes whether the progress window was on screen when the question came, and what
// it showed when the closing message came.
class WatchingPrompts : public ScriptedPrompts {
public:
    const CUninstallDlg *window = nullptr;
    bool visibleAtQuestion = true;
    int barAtMessage = -1;
    QString statusAtMessage;
    bool visibleAfterEscape = false;

    bool askYesNo(const QString &text, const QString &caption) override {
        visibleAtQuestion = window->isVisible();
        return ScriptedPrompts::askYesNo(text, caption);
    }
    void showMessage(const QString &text, const QString &caption) override {
        barAtMessage = window->bar()->value();
        statusAtMessage = window->status()->text();
        // Escape and the close box do not take the window away under the run.
        QTest::keyClick(const_cast<CUninstallDlg *>(window), Qt::Key_Escape);
        const_cast<CUninstallDlg *>(window)->close();
        visibleAfterEscape = window->isVisible();
        ScriptedPrompts::showMessage(text, caption);
    }
};

// A small installation: a program, a database (user data) and files the user
// changed since (readme.txt, and `notes` more), with the record that names them.
struct Installation {
    Sandbox sandbox;
    QString location = sandbox.path("install/Vorn/");

    explicit Installation(int notes = 0) {
        QStringList files{"bin/tool", "data/records.mdb", "manual/readme.txt"};
        for (int i = 0; i < notes; ++i)
            files << QString("manual/notes/a-note-with-a-long-enough-name-%1.txt").arg(i);
        for (const QString &file : files)
            writeText(location + file, "as installed");
        InstallRecord record;
        record.product = "Vorn";
        record.name = "Vorn Test";
        record.location = location;
        record.date = "20261212";
        record.folders = {location, location + "bin/", location + "data/", location + "manual/",
                          location + "uninstall/"};
        for (const QString &file : files) {
            record.files << OwnedFile{OwnedKind::File, location + file, *digestOf(location + file)};
            if (file.startsWith("manual/")) writeText(location + file, "changed by the user");
        }
        QDir().mkpath(location + "uninstall");
        writeRecord(record, recordPathIn(location), nullptr);
    }
};

// The real boxes of the windowed uninstall, with Yes given to its question.
class AgreeingPrompts : public vorn::setup::ui::WidgetPrompts {
public:
    using WidgetPrompts::WidgetPrompts;
    bool askYesNo(const QString &, const QString &) override { return true; }
};

} // namespace

TEST(UninstallWindow, AsksFirstThenShowsTheRunInChinese) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Installation installed;
        const InstallLog log;
        UninstallRun run(vorn::platform::SystemFolders::fromProcess(), nullptr, log,
                         Language::Chinese);
        ASSERT_TRUE(run.locate(installed.location, {}, {}, nullptr));
        CUninstallDlg window(run.record().name);
        QList<int> positions;
        QObject::connect(window.bar(), &QProgressBar::valueChanged,
                         [&](int value) { positions << value; });
        WatchingPrompts prompts;
        prompts.window = &window;
        prompts.yesNoAnswers = {yes};

        const int status = runUninstallSession(run, false, run.record().name, prompts, window);

        EXPECT_FALSE(prompts.visibleAtQuestion);
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked[0], "要从 " + installed.location +
                                        " 卸载 Vorn Test 吗？\n试验记录数据库和设置文件将被保留。");
        EXPECT_EQ(prompts.captions[0], "Vorn Test");
        if (!yes) {
            EXPECT_EQ(status, 1);
            EXPECT_FALSE(window.isVisible());
            EXPECT_TRUE(QFile::exists(installed.location + "bin/tool"));
            EXPECT_TRUE(prompts.messages.isEmpty());
            continue;
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(window.windowTitle(), "Vorn Test");
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(prompts.visibleAfterEscape);
        // The bar moves forward to its end, and the line ends on the last action.
        ASSERT_GE(positions.size(), 3);
        EXPECT_TRUE(std::is_sorted(positions.cbegin(), positions.cend()));
        EXPECT_EQ(prompts.barAtMessage, 100);
        EXPECT_EQ(prompts.statusAtMessage, "卸载完成");
        EXPECT_FALSE(QFile::exists(installed.location + "bin/tool"));
        ASSERT_EQ(prompts.messages.size(), 1);
        const QString &l = installed.location;
        EXPECT_EQ(prompts.messages[0].toStdString(),
                  QString("卸载完成。\n\n保留：\n" + l + "data/records.mdb（用户数据）\n" + l +
                          "manual/readme.txt（安装后已被修改）\n" + l +
                          "manual/（其中还有保留的文件）\n" + l + "data/（其中还有保留的文件）\n" +
                          l + "（其中还有保留的文件）")
                      .toStdString());
    }
}

// Hundreds of kept files: the closing box stays within the screen, its list scrolls
// and holds every line, and Enter (even from the list) or Escape closes it.
TEST(UninstallWindow, LongClosingMessageStaysOnTheScreenAndScrolls) {
    using vorn::setup::ui::CLongMessageDlg;
    struct Case {
        Language language;
        Qt::Key key;
        bool fromTheList; // the key is pressed with the focus in the list
        const char *headline;
        const char *keptLine;
    };
    const Case cases[] = {
        {Language::Chinese, Qt::Key_Return, true, "卸载完成。", "（安装后已被修改）"},
        {Language::English, Qt::Key_Escape, false, "The product was removed.",
         " (changed since the installation)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.headline);
        Installation installed(300);
        const InstallLog log;
        UninstallRun run(vorn::platform::SystemFolders::fromProcess(), nullptr, log, c.language);
        ASSERT_TRUE(run.locate(installed.location, {}, {}, nullptr));
        CUninstallDlg window(run.record().name);
        AgreeingPrompts prompts(c.language, &window);
        const QString lastNote =
            installed.location + "manual/notes/a-note-with-a-long-enough-name-299.txt";
        bool seen = false, closedByKey = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!modal || !modal->isVisible()) return;
            watch.stop();
            seen = true;
            const QRect screen = modal->screen()->availableGeometry();
            EXPECT_LE(modal->frameGeometry().width(), screen.width());
            EXPECT_LE(modal->frameGeometry().height(), screen.height());
            auto *box = qobject_cast<CLongMessageDlg *>(modal);
            if (!box) {
                ADD_FAILURE() << "the closing message is a plain box";
                return modal->reject();
            }
            EXPECT_EQ(box->windowTitle(), "Vorn Test");
            EXPECT_EQ(box->headline()->text(), c.headline);
            const QString details = box->details()->toPlainText();
            EXPECT_TRUE(details.contains(lastNote + c.keptLine)) << details.toStdString();
            EXPECT_GT(box->details()->verticalScrollBar()->maximum(), 0);
            EXPECT_TRUE(box->okButton()->isDefault());
            QWidget *target =
                c.fromTheList ? static_cast<QWidget *>(box->details()) : box->okButton();
            target->setFocus();
            QTest::keyClick(target, c.key);
            closedByKey = !box->isVisible();
            if (!closedByKey) box->reject();
        });
        watch.start(10);

        EXPECT_EQ(runUninstallSession(run, false, run.record().name, prompts, window), 0);
        EXPECT_TRUE(seen);
        EXPECT_TRUE(closedByKey);
    }
}

int main(int argc, char **argv) {
    // Test discovery runs the binary outside ctest's environment: no display there.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
