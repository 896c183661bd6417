/*
 * Builds a finished run's install record from its journal, starting from the earlier record when
 * there is one. The earlier record's folders and replaced files are carried over, and the
 * journal's new folders are added once each. Every created or replaced file that still exists and
 * is not in notOwned becomes an owned file with the digest the journal noted. The result is the
 * kept copies of all replaced entries, or nullopt when a file has no written digest.
 */
#include "record_builder.h"

#include "qt_text.h"

#include "platform/system.h"

#include <QSet>

namespace vorn::setup {
namespace {

// A path counts as the earlier installation's when its record lists it as a file or as a database.
bool ownedBy(const InstallRecord &earlier, const QString &path) {
    return earlier.file(path) ||
           std::any_of(earlier.databases.cbegin(), earlier.databases.cend(),
                       [&](const DatabaseNote &note) { return note.path == path; });
}

} // namespace

std::optional<QStringList> recordJournal(const InstallJournal &journal, const QStringList &notOwned,
                                         const InstallRecord *earlier, InstallRecord &record,
                                         QString *error) {
    using T = JournalEntry::Type;
    QStringList keptCopies;
    if (earlier) record.folders = earlier->folders;
    // Asked once per journal entry, as record.folders grows.
    QSet<QString> folders(record.folders.cbegin(), record.folders.cend());
    if (earlier) {
        for (const ReplacedFile &replaced : earlier->replaced) {
            record.replaced << replaced;
            keptCopies << replaced.keptAt;
        }
    }
    for (const JournalEntry &e : journal.entries()) {
        if (e.type == T::Folder && !folders.contains(e.path)) {
            folders.insert(e.path);
            record.folders << e.path;
        }
        if ((e.type != T::Created && e.type != T::Replaced) || notOwned.contains(e.path)) continue;
        // A file journalled but not there any more was removed by the run (an upgrade's
        // dropped file); it is not the installation's now.
        if (!platform::pathExists(u16(e.path))) continue;
        const std::optional<FileDigest> digest = journal.writtenDigest(e.path);
        if (!digest) {
            if (error) *error = QStringLiteral("%1 was written without its digest").arg(e.path);
            return std::nullopt;
        }
        record.files << OwnedFile{e.kind, e.path, *digest};
        const bool ownedBefore = earlier && ownedBy(*earlier, e.path);
        // A path that already has a replaced entry, whether carried over or from an earlier
        // journal line, keeps that entry.
        if (e.type == T::Replaced && !ownedBefore && !record.replacedFile(e.path)) {
            record.replaced << ReplacedFile{e.path, e.kept};
            keptCopies << e.kept;
        }
    }
    return keptCopies;
}

} // namespace vorn::setup
