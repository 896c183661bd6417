#pragma once
// The unattended mode: the same install run without windows or pauses, status texts
// as log lines, questions answered from the command line.

#include "install_engine.h"
#include "setup_options.h"

#include <QTextStream>

namespace vorn::setup {

// Prints status texts; pauses are skipped.
class ConsoleProgress : public InstallProgress {
public:
    explicit ConsoleProgress(QTextStream &out) : out_(out) {}
    void setProgress(int) override {}
    void setStatus(const QString &text) override;
    void pause(int) override {}

private:
    QTextStream &out_;
};

// Answers the database question with the standing choice of --databases.
class ConsolePrompts : public SetupPrompts {
public:
    ConsolePrompts(QTextStream &out, bool replaceDatabases)
        : out_(out), replace_(replaceDatabases) {}
    bool askYesNo(const QString &text, const QString &caption) override;
    DatabaseAnswer askReplaceDatabase(const QString &text) override;
    void showMessage(const QString &text, const QString &caption) override;

private:
    QTextStream &out_;
    bool replace_;
};

// Installs into options.dir; 0 when every step succeeded, 1 otherwise (the failures
// are listed on `err`).
int runUnattended(const SetupOptions &options, InstallEnvironment &environment, QTextStream &out,
                  QTextStream &err);

} // namespace vorn::setup
