// The uninstall's progress window, driven through its session on the offscreen
// platform: the question comes first, the window only after Yes, then the progress
// and the closing message in the UI language.

#include "file_digest.h"
#include "install_record.h"
#include "sandbox.h"
#include "scripted_prompts.h"
#include "test_files.h"
#include "uninstall_window.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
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

// A small installation: a program, a database (user data) and a file the user
// changed since, with the record that names them.
struct Installation {
    Sandbox sandbox;
    QString location = sandbox.path("install/Vorn/");

    Installation() {
        writeText(location + "bin/tool", "tool");
        writeText(location + "data/records.mdb", "records");
        writeText(location + "manual/readme.txt", "as installed");
        InstallRecord record;
        record.product = "Vorn";
        record.name = "Vorn Test";
        record.location = location;
        record.date = "20261212";
        record.folders = {location, location + "bin/", location + "data/", location + "manual/",
                          location + "uninstall/"};
        for (const char *file : {"bin/tool", "data/records.mdb", "manual/readme.txt"})
            record.files << OwnedFile{OwnedKind::File, location + file, *digestOf(location + file)};
        writeText(location + "manual/readme.txt", "changed by the user");
        QDir().mkpath(location + "uninstall");
        writeRecord(record, recordPathIn(location), nullptr);
    }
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

int main(int argc, char **argv) {
    // Test discovery runs the binary outside ctest's environment: no display there.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
