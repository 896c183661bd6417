// Cancel in the extraction library's own window, with the library loaded the way
// setup loads it (libvornFendra.so beside the program). The extraction fails with the
// reason the rollback message gives, and setup's event loop then runs on as it does
// under the message box that reports the failure: nothing of the library may fire
// there, and the library may not be unloaded while something of it could.
#include "install_engine.h"

#include "cab_writer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/system.h"
#include "platform/text_encoding.h"

using namespace vorn::setup;

namespace {

// Clicks Cancel in the visible dialog: the extraction window is the only one.
void clickCancelInTheExtractionWindow() {
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (!dialog || !dialog->isVisible()) continue;
        if (auto *cancel = dialog->findChild<QPushButton *>())
            QTest::mouseClick(cancel, Qt::LeftButton);
    }
}

// Runs the event loop for `ms` milliseconds, as a message box would while the user reads.
void runEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TEST(ExtractionWindow, CancelFailsTheExtractionAndLeavesTheEventLoopSafe) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    cabwriter::CabSpec spec;
    spec.files = {{.name = "bin\\change", .data = std::vector<uint8_t>(20000, 'c')}};
    cabwriter::writeCabinetFiles(spec, dir.path().toStdString());
    const std::string cabinet = (dir.path() + "/set1.cab").toStdString();
    const QString unpack = dir.path() + "/unpack/";
    ASSERT_TRUE(QDir().mkpath(unpack));

    QTimer::singleShot(20, clickCancelInTheExtractionWindow);
    QString why;
    EXPECT_EQ(extractWithFendra(cabinet, unpack.toStdString(), &why), 0);
    EXPECT_TRUE(why.contains("could not be extracted whole")) << why.toStdString();
    EXPECT_TRUE(QDir(unpack).isEmpty());
    runEventLoopFor(600);

    // Checked after the event loop ran: the check itself holds the library.
    const std::string library =
        vorn::platform::utf16ToUtf8(vorn::platform::programFolder() + u"libvornFendra.so");
    EXPECT_NE(dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the extraction library was unloaded after the call";
}

int main(int argc, char **argv) {
    // Test discovery runs the binary outside ctest's environment: no display there.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
