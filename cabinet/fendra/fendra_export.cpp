// The library's one export. Inside a Qt GUI application the work runs in the
// modal progress dialog, from its first timer tick; elsewhere it runs at once
// with a progress line on a terminal standard error, or silently. In every
// case the reasons of failures are written to standard error, one line each,
// for whoever runs the caller to read or log.
//
// Nothing of this library may outlive a call on the caller's event loop: the
// caller may unload the library as soon as Fendra returns and then run its own
// event loop (a message box reporting the result), where a timer, a posted event
// or an object of ours would jump into code that is no longer mapped. So every
// Qt object a call makes lives in the call's own frame and is destroyed, with the
// events posted to it, before the call returns; nothing is left to deleteLater or
// to a timer that Qt owns.
#include "fendra.h"

#include "extract_dialog.h"
#include "extract_driver.h"
#include "terminal_progress.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

// Shows progress in a view and writes each message to standard error.
class LoggedProgress : public ProgressSink {
public:
    explicit LoggedProgress(ProgressSink &view) : view_(view) {}
    void setStatus(const std::string &text) override { view_.setStatus(text); }
    void setPercent(int percent) override { view_.setPercent(percent); }
    void report(const std::string &message) override {
        // On a terminal the progress line is cleared first; it is drawn
        // again with the next file.
        if (isatty(STDERR_FILENO)) std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "Fendra: %s\n", message.c_str());
        std::fflush(stderr);
    }

private:
    ProgressSink &view_;
};

// The percentage shown before the next file carries over between calls.
int g_percentage = 0;

int runInDialog(const std::string &cabinet, const std::string &destination) {
    QWidget *owner = QApplication::activeModalWidget();
    ExtractDialog dialog(owner ? owner : QApplication::activeWindow());
    LoggedProgress progress(dialog);
    ExtractDriver driver(progress, g_percentage);
    // Cancel can only end the dialog before the first tick; once the passes
    // run, the dialog ends with their result. The timer is ours, destroyed on
    // return: QTimer::singleShot's own timer outlived a dialog cancelled before
    // the tick and fired after the caller had unloaded the library.
    QTimer firstTick;
    firstTick.setSingleShot(true);
    QObject::connect(&firstTick, &QTimer::timeout, &dialog, [&] {
        if (driver.run(cabinet, destination))
            dialog.accept();
        else
            dialog.reject();
    });
    firstTick.start(200);
    int result = dialog.exec() == QDialog::Accepted ? 1 : 0;
    g_percentage = driver.percentage();
    return result;
}

int runWith(ProgressSink &view, const std::string &cabinet, const std::string &destination) {
    LoggedProgress progress(view);
    ExtractDriver driver(progress, g_percentage);
    int result = driver.run(cabinet, destination) ? 1 : 0;
    g_percentage = driver.percentage();
    return result;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int Fendra(const char *cabinetPath,
                                                             const char *destination) {
    if (!cabinetPath || !destination) return 0;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return runInDialog(cabinetPath, destination);
    if (isatty(STDERR_FILENO)) {
        TerminalProgress progress;
        return runWith(progress, cabinetPath, destination);
    }
    NullProgress progress;
    return runWith(progress, cabinetPath, destination);
}
