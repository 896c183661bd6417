#pragma once
// The administrator's log: every install, uninstall and rollback appends one line per
// action, with its time, to install.log in the platform state folder, and to a
// second file when one is asked for (--log FILE).

#include <QString>
#include <QStringList>

namespace vorn::setup {

class InstallLog {
public:
    InstallLog() = default; // logs nowhere
    // stateFolder ends with '/'; extraFile may be empty.
    InstallLog(const QString &stateFolder, const QString &extraFile);

    // Appends "2026-12-12T19:30:05Z  text" to every log file. A log that cannot be
    // written is given up silently: the run itself must not fail over its log.
    void write(const QString &text) const;

    QStringList files() const { return files_; }

private:
    QStringList files_;
};

} // namespace vorn::setup
