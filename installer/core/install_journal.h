#pragma once
// The install journal: before the install run writes anything, it notes here what it
// is about to do, so that a failed run (or, after a kill, the next run) can put the
// system back as it was. A file that is about to be replaced is first copied into a
// private keep folder inside the temporary folder, and the journal names the copy.
//
// Journal file (in the platform state folder; fields as in record_fields.h):
//   keep-folder PATH            the private folder holding the kept copies
//   scratch-folder PATH         a private temporary folder (the unpack folder's)
//   folder PATH                 a folder about to be created
//   create KIND PATH            a file about to be created
//   replace KIND PATH KEPT      a file about to be replaced; its old content is at KEPT
//   unregister PATH             a module copy about to be unregistered (and removed);
//                               the rollback registers it again once it is restored
//   registry-key HIVE KEY present|absent
//                               a registry key about to be made or deleted, and
//                               whether it was there before
//   registry-value HIVE KEY NAME absent | registry-value HIVE KEY NAME TYPE HEX
//                               a registry value about to be set or deleted, and its
//                               data before (as in the install record)
// Every line is flushed to the disk before the action it announces.

#include "install_log.h"
#include "install_record.h"

#include "platform/registry.h"

#include <QFile>
#include <QList>
#include <QString>
#include <optional>

namespace vorn::setup {

struct JournalEntry {
    enum class Type {
        KeepFolder,
        ScratchFolder,
        Folder,
        Created,
        Replaced,
        Unregistered,
        RegistryKey,
        RegistryValue
    };
    Type type = Type::Created;
    OwnedKind kind = OwnedKind::File;
    QString path; // a file or folder, or a registry key below its hive
    QString kept;
    // Registry entries: the hive, the value's name, and what was there before.
    platform::Hive hive = platform::Hive::LocalMachine;
    QString name{};
    bool keyExisted = false;                      // RegistryKey
    std::optional<platform::RegValue> previous{}; // RegistryValue; nullopt: it did not exist
};

class InstallJournal {
public:
    // Starts a journal at journalPath and a keep folder inside tempFolder (both
    // folders end with '/'); false with the reason in *error.
    bool open(const QString &journalPath, const QString &tempFolder, QString *error);
    bool isOpen() const { return file_.isOpen(); }

    // Called before `path` is written: an existing file is kept aside and journalled
    // as replaced, a missing one as created. A path already journalled is left alone.
    // False (with the reason) when the old content could not be kept.
    bool beforeWrite(const QString &path, OwnedKind kind, QString *error = nullptr);
    // Creates every missing folder of `folder` (ending with '/'), journalling each
    // one first; 0 or the error of the folder that could not be made.
    int makePath(const QString &folder);
    // Notes a private temporary folder that a rollback removes with its content.
    bool noteScratchFolder(const QString &folder);
    // Called before the module copy at `path` is unregistered, so that a rollback that
    // brings the copy back registers it again.
    bool noteUnregistration(const QString &path);
    // Called before `change` is made to `store`: the previous state of every key and
    // value it touches is journalled, unless an earlier change noted it already.
    bool beforeRegistryChange(const platform::RegistryStore &store,
                              const platform::RegistryChange &change);

    const QList<JournalEntry> &entries() const { return entries_; }
    QString keepFolder() const { return keepFolder_; }

    // Undoes everything journalled, newest first, then removes the journal; returns
    // what could not be undone.
    QStringList rollBack(const InstallLog &log, platform::RegistryStore *registry);
    // The run completed: the journal is removed; kept copies named in keepCopies stay
    // (they belong to the install record now), every other one is removed.
    void complete(const QStringList &keepCopies);

private:
    bool append(const JournalEntry &entry);
    const JournalEntry *find(const QString &path) const;
    bool noted(const JournalEntry &registryEntry) const;

    QFile file_;
    QString keepFolder_;
    QList<JournalEntry> entries_;
    int keptCount_ = 0;
};

// The journal's place in the platform state folder (ending with '/').
QString installJournalPath(const QString &stateFolder);

// The journal of a run that did not finish, or nullopt when there is none.
std::optional<QList<JournalEntry>> readJournal(const QString &journalPath);

// Undoes journalled entries newest first; returns what could not be undone. Registry
// entries need the store; without one they are listed as not undone.
QStringList rollBackEntries(const QList<JournalEntry> &entries, const InstallLog &log,
                            platform::RegistryStore *registry);

// Removes the keep folder `folder` and the copies in it that `entries` name.
void removeKeepFolder(const QString &folder, const QList<JournalEntry> &entries,
                      const QStringList &spare = {});

} // namespace vorn::setup
