#pragma once
// The journal that a setup run writes as it goes (format: journal_file.h).
//
// Write-ahead: every change is announced here, and the line synced to the disk,
// before it is made: a folder before it is made, a file before it is written, the
// kept copy of a file before it is copied, a registry key or value before it is
// changed. After a file is written its digest follows ("wrote"), after a kept copy
// is complete its digest ("kept"); only then is the file it keeps touched. So at
// any moment a kill leaves a journal that names everything the run could have
// changed, and what each thing held.
//
// Commit: the run's last change (the install record) is made, then the copies that
// the record keeps are listed and "commit" is synced. Before that line the recovery
// undoes the run (journal_rollback.h), after it the recovery only finishes the clean-up.
//
// The run's private folders in the temporary folder, and the temporary files it
// makes beside its destinations, carry the run's identity in their names, and are
// journalled before they exist.

#include "install_log.h"
#include "journal_file.h"

#include "platform/registry.h"
#include "platform/system_folders.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace vorn::setup {

class InstallJournal {
public:
    ~InstallJournal();

    // Starts the journal at journalPath, bound to a new run of `operation` on the
    // installation in `location`; the run's private keep folder is made in
    // tempFolder. Both folders end with '/'. False with the reason in *error.
    bool open(const QString &journalPath, JournalOperation operation, const QString &location,
              const QString &tempFolder, QString *error);
    bool isOpen() const { return file_.isOpen(); }
    const QString &run() const { return header_.run; }

    // Called before `path` is written: an existing file is kept aside and journalled
    // as replaced, a missing one as created. A path already journalled is left alone.
    // False (with the reason) when the old content could not be kept.
    bool beforeWrite(const QString &path, OwnedKind kind, QString *error = nullptr);
    // Called once `path` holds what the run wrote: its digest is journalled, so that
    // the rollback removes it only while it still holds that. False when the file
    // cannot be read back or the journal cannot be written.
    bool afterWrite(const QString &path, QString *error = nullptr);
    // Creates every missing folder of `folder` (ending with '/'), journalling each
    // one first; 0 or the error of the folder that could not be made.
    int makePath(const QString &folder);
    // The run's private unpack folder in tempFolder (vorn-setup-RUN/), journalled
    // and then made; empty with the reason in *error when it cannot be.
    QString makeScratchFolder(const QString &tempFolder, QString *error);
    // An uninstall, before it removes its record: the folders it is about to remove
    // when empty, so that a kill after the record went still lets the next run
    // finish them.
    bool noteFoldersToRemove(const QStringList &folders);
    // Called before the module copy at `path` is unregistered, so that a rollback that
    // brings the copy back registers it again.
    bool noteUnregistration(const QString &path);
    // Called before `change` is made to `store`: the previous state of every key and
    // value it touches is journalled, unless an earlier change noted it already.
    bool beforeRegistryChange(const platform::RegistryStore &store,
                              const platform::RegistryChange &change);

    const QList<JournalEntry> &entries() const { return entries_; }
    QString keepFolder() const { return keepFolder_; }
    // The digest journalled for `path` after it was written; nullopt when none.
    std::optional<FileDigest> writtenDigest(const QString &path) const;

    // Undoes everything journalled, newest first, then removes the journal; returns
    // what could not be undone.
    QStringList rollBack(const platform::SystemFolders &folders, const InstallLog &log,
                         platform::RegistryStore *registry);
    // Commits the run: the kept copies in keepCopies stay (the install record refers
    // to them), "commit" is synced, then every other kept copy and temporary file goes
    // and the journal is removed. False when the commit line could not be written:
    // the run is then still to be rolled back.
    // *leftovers (when given) receives what of the clean-up failed; the journal then
    // stays, committed, for the next run of setup to finish.
    bool commit(const QStringList &keepCopies, const platform::SystemFolders &folders,
                const InstallLog &log, QStringList *leftovers = nullptr);
    // Ends a run that changed nothing it must keep track of (an uninstall that ran to
    // its end, in success or failure): the journal is removed.
    bool close(); // false when the journal file could not be removed
    // Ends this process's part of the run but leaves the journal, so that the next
    // run of setup finishes the run (an uninstall that failed part-way).
    void leave();

private:
    bool append(const JournalEntry &entry);
    // Empties entries_ and its indexes.
    void forget();
    const JournalEntry *find(const QString &path) const;
    bool noted(const JournalEntry &registryEntry) const;

    QFile file_;
    QString journalPath_;
    JournalHeader header_;
    QString keepFolder_;
    QList<JournalEntry> entries_;
    // Positions in entries_, by path, of the first entry that find() answers with and
    // of the last "wrote" entry: both are asked once per file the run writes, and a
    // scan of the journal for each made a large installation take minutes.
    QHash<QString, qsizetype> firstChange_;
    QHash<QString, qsizetype> lastWrote_;
    int keptCount_ = 0;
};

} // namespace vorn::setup
