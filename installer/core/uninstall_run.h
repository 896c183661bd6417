#pragma once
// The uninstall: finds an installation and its record, then removes exactly what the
// record says the installation created and restores what it changed. It is journalled
// before it starts, and its record, its uninstaller and the uninstall entry go last,
// only once everything else went: a failed uninstall keeps them and can be run again
// (from the installed uninstaller or from the medium), and a killed one is finished
// by the next run of setup. User data (the
// testing-record databases, the settings file and any installed file changed since)
// stays unless it is to be removed too. Every path is checked against OwnedAreas
// first; what the record names outside them is refused and reported. The windows and
// the unattended mode are views over this class.

#include "install_log.h"
#include "install_record.h"
#include "phrase.h"

#include "platform/registry.h"
#include "platform/system_folders.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vorn::setup {

struct UninstallResult {
    // In the language of the run's lines.
    QStringList kept;     // what stays, and why
    QStringList failures; // recorded things not removed or restored, and refused paths

    bool ok() const { return failures.isEmpty(); }
};

// Removes each of `folders` that is empty, deepest first; a folder outside `areas` is
// refused, one that still holds something is kept.
void removeEmptyFolders(QStringList folders, const class OwnedAreas &areas,
                        const std::function<void(const Phrase &)> &say,
                        const std::function<void(const Phrase &)> &failed,
                        const std::function<void(const QString &, const Phrase &)> &keep);

class UninstallRun {
public:
    // The lines the run reports, its result and its refusals are in `language`; the
    // log has them in English.
    UninstallRun(const platform::SystemFolders &folders, platform::RegistryStore *registry,
                 const InstallLog &log, Language language = Language::English);

    // Finds the installation in `dir`, or, with an empty dir, the one that the
    // product's uninstall entry names (productFolder: the folder value of setup.ini),
    // or the one whose uninstaller is running (recordBeside: the record next to the
    // program). False with the reason in *error.
    bool locate(const QString &dir, const QString &productFolder, const QString &recordBeside,
                QString *error);
    const InstallRecord &record() const { return record_; }
    Language language() const { return language_; }

    // Runs the uninstall; `report` receives one line per action. A run that fails
    // leaves its journal for the next run of setup to finish, unless retryOnFailure is
    // false (the recovery's own run, so that a fault that lasts is retried once only).
    UninstallResult run(bool removeData, const std::function<void(const QString &)> &report,
                        bool retryOnFailure = true);

private:
    using Say = std::function<void(const Phrase &)>;
    using Keep = std::function<void(const QString &, const Phrase &)>;
    void removeFile(const OwnedFile &file, const class OwnedAreas &areas, bool removeData,
                    QSet<QString> &keptPaths, const Say &say, const Say &failed, const Keep &keep);
    // Undoes the recorded registry changes of the keys that `which` accepts.
    void undoRegistry(const std::function<bool(platform::Hive, const QString &)> &which,
                      const Say &say, const Say &failed, const Keep &keep);
    bool sharedWithAnotherProduct(const OwnedFile &file);
    QList<InstallRecord> readOtherRecords() const;

    platform::SystemFolders folders_;
    platform::RegistryStore *registry_;
    const InstallLog &log_;
    Language language_;
    InstallRecord record_;
    QSet<QString> replacedPaths_; // the recorded files that replaced an earlier one
    // The records of the other installed products, read when the first font is
    // about to be removed and kept for the rest of the run.
    std::optional<QList<InstallRecord>> otherRecords_;
};

} // namespace vorn::setup
