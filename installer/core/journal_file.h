#pragma once
// The journal file of one setup run: what the run is about to do, written and synced
// before it does it, so that the run itself (on a failure) or the next run (after a
// kill) can undo it, or finish it once it was committed.
//
// File (in the platform state folder, mode 0600; fields as in record_fields.h):
//   vorn-journal 2 RUN OPERATION LOCATION
//                               first line: the run's identity (16 hex digits), what
//                               it does (install, uninstall, uninstall-data) and the
//                               installation folder; every path below must lie in
//                               the areas an installation in LOCATION owns
//   keep-folder PATH            the run's private folder for kept copies, in the
//                               temporary folder, named vorn-kept-RUN
//   scratch-folder PATH         the run's private unpack folder, vorn-setup-RUN
//   folder PATH                 a folder about to be created
//   create KIND PATH            a file about to be created
//   replace KIND PATH KEPT      a file about to be replaced; its old content is about
//                               to be copied to KEPT (inside the keep folder)
//   kept KEPT SIZE SHA256       that copy is complete and holds this content; only
//                               after this line is the file itself touched
//   wrote PATH SIZE SHA256      the file at PATH is written and holds this content
//   unregister PATH             a module copy about to be unregistered (and removed)
//   registry-key HIVE KEY present|absent
//   registry-value HIVE KEY NAME absent | registry-value HIVE KEY NAME TYPE HEX
//                               a registry key or value about to change, and its
//                               state before
//   spare KEPT                  a kept copy that the committed install record keeps
//   commit                      the run's result is the new truth: from here on the
//                               recovery finishes the run instead of undoing it
// Every temporary file the run makes beside a destination is named
// ".vorn-partial-RUN-…" (platform/file_helpers.h), so the recovery can remove the
// ones a kill left in any folder the journal names.

#include "file_digest.h"
#include "install_record.h"

#include "platform/registry.h"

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
        Kept,
        Wrote,
        Unregistered,
        RegistryKey,
        RegistryValue,
        Spare,
        Commit
    };
    Type type = Type::Created;
    OwnedKind kind = OwnedKind::File;
    QString path; // a file or folder, or a registry key below its hive
    QString kept;
    std::optional<FileDigest> digest{}; // Kept, Wrote
    // Registry entries: the hive, the value's name, and what was there before.
    platform::Hive hive = platform::Hive::LocalMachine;
    QString name{};
    bool keyExisted = false;                      // RegistryKey
    std::optional<platform::RegValue> previous{}; // RegistryValue; nullopt: it did not exist
};

enum class JournalOperation { Install, Uninstall, UninstallWithData };

struct JournalHeader {
    QString run; // 16 lower-case hexadecimal digits
    JournalOperation operation = JournalOperation::Install;
    QString location; // the installation folder, ends with '/'
};

struct JournalContents {
    JournalHeader header;
    QList<JournalEntry> entries;
    bool committed() const;
};

// A fresh run identity: 16 hexadecimal digits from the system's random source.
QString newRunIdentity();

QByteArray journalHeaderLine(const JournalHeader &header);
QByteArray journalLine(const JournalEntry &entry);

// The journal's place in the platform state folder (ending with '/').
QString installJournalPath(const QString &stateFolder);

struct JournalRead {
    std::optional<JournalContents> contents; // nullopt: none, or refused
    QString refusal; // why a journal that is there is not acted on; empty otherwise
};

// Reads the journal at journalPath. A journal that is not a plain file owned by
// this user (or root), or that others may write (mode wider than 0644), or that is
// not bound to a run by its first line, is refused: it may have been planted to
// make this run undo things that were never done.
JournalRead readJournal(const QString &journalPath);

} // namespace vorn::setup
