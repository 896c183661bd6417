// The progress dialog inside a Qt GUI application: its texts, controls and
// place, Fendra running in it (loaded as the installer loads it), and Cancel
// before the work begins, after which nothing of the library may be left on the
// caller's event loop.
#include "cab_writer.h"
#include "dialog_geometry.h"
#include "extract_dialog.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <dlfcn.h>

using namespace cabwriter;

namespace {

using FendraFn = int (*)(const char *, const char *);

FendraFn loadFendra() {
    static void *handle = dlopen(VORN_FENDRA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return handle ? reinterpret_cast<FendraFn>(dlsym(handle, "Fendra")) : nullptr;
}

CabSpec smallSpec() {
    CabSpec spec;
    spec.files = {{.name = "a.txt", .data = std::vector<uint8_t>(5000, 'a')},
                  {.name = "dir\\b.txt", .data = std::vector<uint8_t>(3000, 'b')}};
    return spec;
}

} // namespace

TEST(DialogGeometry, DialogUnitsAndPlacement) {
    PixelSize size = dialogUnitsToPixels(157, 55, 7, 16);
    EXPECT_EQ(size.width, 275);  // 157 * 7 / 4 = 274.75
    EXPECT_EQ(size.height, 110); // 55 * 16 / 8
    PixelPoint at = dialogTopLeft(0, 0, 1920, 1040);
    EXPECT_EQ(at.x, 1600);
    EXPECT_EQ(at.y, 900);
    at = dialogTopLeft(100, 30, 800, 600);
    EXPECT_EQ(at.x, 580);
    EXPECT_EQ(at.y, 490);
}

TEST(ExtractDialog, TextsControlsAndPlace) {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    ExtractDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("解压文件..."));
    EXPECT_EQ(dialog.groupBox()->title(), QStringLiteral("正在解压文件..."));
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("取消"));
    EXPECT_EQ(dialog.progressBar()->minimum(), 0);
    EXPECT_EQ(dialog.progressBar()->maximum(), 100);
    QRect area = dialog.screen()->availableGeometry();
    EXPECT_EQ(dialog.pos(), QPoint(area.x() + area.width() - 320, area.y() + area.height() - 140));
    EXPECT_GT(dialog.width(), dialog.groupBox()->geometry().right());
    EXPECT_GT(dialog.height(), dialog.cancelButton()->geometry().bottom());
    dialog.setStatus("Fendra File: x");
    dialog.setPercent(42);
    EXPECT_EQ(dialog.groupBox()->title(), QStringLiteral("Fendra File: x"));
    EXPECT_EQ(dialog.progressBar()->value(), 42);
    QLocale::setDefault(QLocale::c());
}

// An application in another language gets the texts in English, and a window of the
// caller has the dialog centred on it.
TEST(ExtractDialog, SpeaksTheCallersLanguageAndCentresOnItsWindow) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    ExtractDialog dialog(&owner);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Extracting files..."));
    EXPECT_EQ(dialog.groupBox()->title(), QStringLiteral("Extracting files..."));
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_LE((dialog.geometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
    dialog.setStatus("Fendra File: x");
    EXPECT_EQ(dialog.groupBox()->title(), QStringLiteral("Fendra File: x"));
    QLocale::setDefault(QLocale::c());
}

TEST(FendraInDialog, ExtractsAndReturnsOne) {
    FendraFn fendra = loadFendra();
    ASSERT_NE(fendra, nullptr) << dlerror();
    TempDir dir;
    writeCabinetFiles(smallSpec(), dir.str());
    EXPECT_EQ(fendra((dir / "set1.cab").c_str(), (dir / "out").c_str()), 1);
    EXPECT_EQ(TempDir::read(dir / "out/dir/b.txt").size(), 3000u);
}

TEST(FendraInDialog, CancelBeforeTheFirstTickExtractsNothing) {
    FendraFn fendra = loadFendra();
    ASSERT_NE(fendra, nullptr);
    TempDir dir;
    writeCabinetFiles(smallSpec(), dir.str());
    QTimer::singleShot(20, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->findChild<QPushButton *>()->click();
    });
    EXPECT_EQ(fendra((dir / "set1.cab").c_str(), (dir / "out").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "out/a.txt"));
}

// The installer unloads the library as soon as Fendra returns and then runs its own
// event loop (the message box that reports the failed extraction). Whatever the
// library left there — a timer, a posted event, an object — would then run code that
// is no longer mapped. The check runs in a child process of its own, where no other
// test holds the library, so that dlclose really unmaps it; Escape cancels, as a user
// does before the first tick.
TEST(FendraInDialogDeathTest, CancelLeavesNothingOnTheCallersEventLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    writeCabinetFiles(smallSpec(), dir.str());
    const std::string cabinet = dir / "set1.cab";
    const std::string out = dir / "out";
    EXPECT_EXIT(
        {
            void *handle = dlopen(VORN_FENDRA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
            if (!handle) std::_Exit(10);
            const auto fendra = reinterpret_cast<FendraFn>(dlsym(handle, "Fendra"));
            QTimer::singleShot(20, [] {
                if (QWidget *dialog = QApplication::activeModalWidget())
                    QTest::keyClick(dialog, Qt::Key_Escape);
            });
            const int result = fendra(cabinet.c_str(), out.c_str());
            dlclose(handle);
            if (dlopen(VORN_FENDRA_LIBRARY, RTLD_NOW | RTLD_NOLOAD)) std::_Exit(11);
            QEventLoop loop;
            QTimer::singleShot(600, &loop, &QEventLoop::quit);
            loop.exec();
            std::_Exit(result == 0 && !std::filesystem::exists(dir / "out/a.txt") ? 0 : 12);
        },
        testing::ExitedWithCode(0), "");
}

TEST(FendraInDialog, NotACabinetReturnsZero) {
    FendraFn fendra = loadFendra();
    ASSERT_NE(fendra, nullptr);
    TempDir dir;
    TempDir::write(dir / "x.cab", std::vector<uint8_t>(100, 'x'));
    testing::internal::CaptureStdout();
    EXPECT_EQ(fendra((dir / "x.cab").c_str(), dir.str().c_str()), 0);
    testing::internal::GetCapturedStdout();
}

int main(int argc, char **argv) {
    // Test discovery runs this program at build time, outside ctest's
    // environment: default to the display-free platform there too.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
