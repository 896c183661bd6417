// The library's one export. Inside a Qt GUI application the work runs in the
// modal progress dialog, from its first timer tick; elsewhere it runs at once
// with a progress line on a terminal standard error, or silently.
#include "fendra.h"

#include "extract_dialog.h"
#include "extract_driver.h"
#include "terminal_progress.h"

#include <QApplication>
#include <QTimer>
#include <unistd.h>

namespace {

// The percentage shown before the next file carries over between calls.
int g_percentage = 0;

int runInDialog(const std::string &cabinet, const std::string &destination) {
    ExtractDialog dialog;
    ExtractDriver driver(dialog, g_percentage);
    // Cancel can only end the dialog before the first tick; once the passes
    // run, the dialog ends with their result.
    QTimer::singleShot(200, &dialog, [&] {
        if (driver.run(cabinet, destination))
            dialog.accept();
        else
            dialog.reject();
    });
    int result = dialog.exec() == QDialog::Accepted ? 1 : 0;
    g_percentage = driver.percentage();
    return result;
}

int runWith(ProgressSink &progress, const std::string &cabinet, const std::string &destination) {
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
