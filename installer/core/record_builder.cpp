#include "record_builder.h"

namespace vorn::setup {
QStringList recordJournal(const QList<JournalEntry> &entries, const QStringList &notOwned,
                          const InstallRecord *earlier, InstallRecord &record) {
    using T = JournalEntry::Type;
    QStringList keptCopies;
    if (earlier) {
        record.folders = earlier->folders;
        for (const ReplacedFile &replaced : earlier->replaced) {
            record.replaced << replaced;
            keptCopies << replaced.keptAt;
        }
    }
    for (const JournalEntry &e : entries) {
        if (e.type == T::Folder && !record.folders.contains(e.path)) record.folders << e.path;
        if ((e.type != T::Created && e.type != T::Replaced) || notOwned.contains(e.path)) continue;
        if (const std::optional<FileDigest> digest = digestOf(e.path))
            record.files << OwnedFile{e.kind, e.path, *digest};
        const bool ownedBefore = earlier && earlier->file(e.path);
        const bool alreadyReplaced =
            std::any_of(record.replaced.cbegin(), record.replaced.cend(),
                        [&](const ReplacedFile &r) { return r.path == e.path; });
        if (e.type == T::Replaced && !ownedBefore && !alreadyReplaced) {
            record.replaced << ReplacedFile{e.path, e.kept};
            keptCopies << e.kept;
        }
    }
    return keptCopies;
}

} // namespace vorn::setup
