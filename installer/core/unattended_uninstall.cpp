/*
 * Runs the uninstall without windows: UninstallRun first locates the installation and its record,
 * then undoes it, printing each action as a "setup:" line. The exit status is 0 when the result is
 * ok, 1 otherwise.
 */
#include "unattended_uninstall.h"

#include "install_record.h"
#include "uninstall_run.h"

namespace vorn::setup {

QString recordBesideProgram(const QString &programFolder) {
    // Only appends the file name, so programFolder must already end with a separator.
    return programFolder + QStringLiteral("record.txt");
}

int runUninstallUnattended(const SetupOptions &options, const InstallEnvironment &environment,
                           QTextStream &out, QTextStream &err) {
    // Administrators read this output and its logs: it stays in English, as the
    // unattended install's does.
    UninstallRun uninstall(environment.folders, environment.registry, environment.log);
    QString error;
    if (!uninstall.locate(options.dir, environment.config->folder,
                          recordBesideProgram(environment.config->setupFolder), &error)) {
        err << "setup: " << error << Qt::endl;
        return 1;
    }
    const UninstallResult result = uninstall.run(
        options.removeData, [&out](const QString &line) { out << "setup: " << line << Qt::endl; });
    if (result.ok()) return 0;
    err << "setup: " << result.failures.size()
        << " thing(s) were not removed or restored:" << Qt::endl;
    for (const QString &failure : result.failures)
        err << "  - " << failure << Qt::endl;
    return 1;
}

} // namespace vorn::setup
