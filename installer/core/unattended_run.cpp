/*
 * Runs the install without windows: console adapters stand in for the wizard's progress display
 * and prompts, writing each status or question as one "setup:" line with line breaks turned into
 * spaces. runUnattended first checks that setup.ini was found, parsed and names a package. It then
 * builds an InstallRequest from the options, hands it to InstallEngine and maps the outcome to an
 * exit status.
 */
#include "unattended_run.h"

#include "folder_choice.h"

#include <QDir>
#include <QFileInfo>

namespace vorn::setup {

void ConsoleProgress::setStatus(const QString &text) {
    out_ << "setup: " << QString(text).replace(u'\n', u' ') << Qt::endl;
}

// Every Yes/No question is answered No at once; the question and its answer go to the output.
bool ConsolePrompts::askYesNo(const QString &text, const QString &) {
    out_ << "setup: " << QString(text).replace(u'\n', u' ') << " -> No" << Qt::endl;
    return false;
}

DatabaseAnswer ConsolePrompts::askReplaceDatabase(const QString &text) {
    out_ << "setup: " << QString(text).replace(u'\n', u' ')
         << (replace_ ? " -> Yes to all" : " -> No to all") << Qt::endl;
    // toAll is always true, so the --databases choice is given as a standing answer rather than
    // for one file.
    return {replace_, true};
}

void ConsolePrompts::showMessage(const QString &text, const QString &caption) {
    out_ << "setup: " << (caption.isEmpty() ? QString() : caption + QStringLiteral(": "))
         << QString(text).replace(u'\n', u' ') << Qt::endl;
}

int runUnattended(const SetupOptions &options, InstallEnvironment &environment, QTextStream &out,
                  QTextStream &err) {
    // An administrator's run with nothing to install stops before it touches
    // anything, instead of leaving an empty installation behind.
    const SetupConfig &config = *environment.config;
    if (!config.iniFound || !config.iniError.isEmpty()) {
        err << "setup: nothing to install: "
            << (config.iniError.isEmpty() ? config.configPath + QStringLiteral(" is missing")
                                          : config.iniError)
            << Qt::endl;
        return 1;
    }
    if (config.dataFile.isEmpty()) {
        err << "setup: nothing to install: " << config.configPath
            << " names no package ([Product] DataFile)" << Qt::endl;
        return 1;
    }
    environment.pacing = false;
    ConsoleProgress progress(out);
    ConsolePrompts prompts(out, options.replaceDatabases);
    InstallRequest request;
    // A relative --dir is resolved against the current working folder, e.g. "app" run from /home/u
    // gives "/home/u/app/".
    request.installPath = withTrailingSlash(QDir(options.dir).absolutePath());
    request.details = {options.company, options.telephone, options.email};
    out << "setup: installing " << environment.config->name << " into " << request.installPath
        << Qt::endl;
    InstallEngine engine(environment, prompts, progress);
    const QStringList failures = engine.run(request);
    // A rolled-back run is checked before the failure list, so its single message is reported
    // instead of the steps.
    if (engine.rolledBack()) {
        err << "setup: " << QString(engine.rollbackMessage()).replace(u'\n', u' ') << Qt::endl;
        return 1;
    }
    if (failures.isEmpty()) {
        out << "setup: installation complete" << Qt::endl;
        return 0;
    }
    err << "setup: " << failures.size() << " step(s) failed:" << Qt::endl;
    for (const QString &failure : failures)
        err << "  - " << failure << Qt::endl;
    return 1;
}

} // namespace vorn::setup
