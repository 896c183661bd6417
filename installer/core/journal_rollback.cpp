#include "journal_rollback.h"

#include "error_text.h"
#include "module_step.h"
#include "owned_areas.h"
#include "qt_text.h"
#include "registry_journal.h"

#include "platform/file_helpers.h"
#include "platform/folder_tree.h"
#include "platform/system.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::setup {
namespace {

using Type = JournalEntry::Type;
using Kind = platform::EntryKind;

std::string local(const QString &path) {
    return path.toUtf8().toStdString();
}

QString parentOf(const QString &path) {
    return path.left(path.lastIndexOf(u'/') + 1);
}

// What one journal may touch, and what it said about each file.
class JournalScope {
public:
    JournalScope(const JournalContents &journal, const platform::SystemFolders &folders)
        : journal_(journal), areas_(journal.header.location, folders),
          temp_(qs(folders.tempFolder())), keep_(keepFolderOf(temp_, journal.header.run)),
          scratch_(scratchFolderOf(temp_, journal.header.run)) {
        for (const JournalEntry &e : journal.entries) {
            if (e.type == Type::Wrote) written_.insert(e.path, *e.digest);
            if (e.type == Type::Kept) kept_.insert(e.path, *e.digest);
            if (e.type == Type::Spare) spared_.insert(e.path);
        }
    }

    // Empty when the journal may act on the entry's path; otherwise why not.
    QString refusal(const JournalEntry &e) const {
        Phrase why;
        switch (e.type) {
        case Type::Created:
        case Type::Unregistered:
            why = areas_.refuseFile(e.kind, e.path);
            break;
        case Type::Replaced:
            why = areas_.refuseFile(e.kind, e.path);
            if (why.isEmpty() && !isKeptCopy(e.kept))
                return QStringLiteral("%1 is not in the run's keep folder %2").arg(e.kept, keep_);
            break;
        case Type::Folder:
            why = areas_.refuseFolder(e.path);
            break;
        case Type::KeepFolder:
        case Type::ScratchFolder: {
            const QString expected = e.type == Type::KeepFolder ? keep_ : scratch_;
            if (e.path != expected || wayBelow(temp_, e.path) == Way::Unsafe)
                return QStringLiteral("%1 is not the run's own folder %2").arg(e.path, expected);
            break;
        }
        default:
            break;
        }
        return why.isEmpty() ? QString() : why.in(Language::English);
    }

    bool isKeptCopy(const QString &path) const {
        return parentOf(path) == keep_ && isPlainPath(path) &&
               areas_.refuseKeptCopy(path).isEmpty();
    }
    std::optional<FileDigest> written(const QString &path) const {
        const auto it = written_.constFind(path);
        return it == written_.cend() ? std::nullopt : std::optional(*it);
    }
    std::optional<FileDigest> kept(const QString &copy) const {
        const auto it = kept_.constFind(copy);
        return it == kept_.cend() ? std::nullopt : std::optional(*it);
    }
    bool spared(const QString &copy) const { return spared_.contains(copy); }
    const QString &keepFolder() const { return keep_; }
    const QString &scratchFolder() const { return scratch_; }

    // Every folder in which the run may have made a temporary file: the parents of
    // the files it journalled (when the journal may act on them) and its keep folder.
    QStringList temporaryFolders() const {
        QStringList folders{keep_};
        for (const JournalEntry &e : journal_.entries)
            if ((e.type == Type::Created || e.type == Type::Replaced) && refusal(e).isEmpty() &&
                !folders.contains(parentOf(e.path)))
                folders << parentOf(e.path);
        return folders;
    }

private:
    const JournalContents &journal_;
    OwnedAreas areas_;
    QString temp_, keep_, scratch_;
    QHash<QString, FileDigest> written_, kept_;
    QSet<QString> spared_;
};

// Removes the run's temporary files (".vorn-partial-RUN-…") from `folder`, looking
// at each entry without following links.
void removeTemporaryFiles(const QString &folder, const QString &run) {
    const int fd = ::open(local(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    const std::string prefix = ".vorn-partial-" + local(run) + "-";
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir))
        if (std::string_view(entry->d_name).starts_with(prefix)) names.emplace_back(entry->d_name);
    for (const std::string &name : names) {
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(fd, name.c_str(), 0);
    }
    ::closedir(dir);
}

// Removes the keep folder's copies that are not spared, its temporary files, and the
// folder itself once empty.
// Copies in `stay` are the only content left of a file that could not be put back.
// Removes the kept copies that are no longer needed; the ones that could not be
// removed, with the reason.
QStringList clearKeepFolder(const JournalScope &scope, const QList<JournalEntry> &entries,
                            const QString &run, const QSet<QString> &stay = {}) {
    QStringList failures;
    for (const JournalEntry &e : entries)
        if (e.type == Type::Replaced && scope.isKeptCopy(e.kept) && !scope.spared(e.kept) &&
            !stay.contains(e.kept) && platform::entryKindOf(u16(e.kept)) == Kind::File &&
            ::unlink(local(e.kept).c_str()) != 0 && errno != ENOENT)
            failures
                << QStringLiteral("removing the kept copy %1: %2").arg(e.kept, errorText(errno));
    removeTemporaryFiles(scope.keepFolder(), run);
    // The folder stays while it holds spared copies.
    if (::rmdir(local(scope.keepFolder()).c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY &&
        errno != EEXIST)
        failures << QStringLiteral("removing the folder %1: %2")
                        .arg(scope.keepFolder(), errorText(errno));
    return failures;
}

void removeScratchFolder(const JournalScope &scope) {
    if (platform::entryKindOf(u16(scope.scratchFolder())) == Kind::Folder)
        platform::removeTree(u16(scope.scratchFolder()));
}

bool holds(const QString &path, const std::optional<FileDigest> &digest) {
    return digest && matchesDigest(path, *digest);
}

} // namespace

QString keepFolderOf(const QString &tempFolder, const QString &run) {
    return tempFolder + QStringLiteral("vorn-kept-") + run + u'/';
}

QString scratchFolderOf(const QString &tempFolder, const QString &run) {
    return tempFolder + QStringLiteral("vorn-setup-") + run + u'/';
}

QStringList rollBackJournal(const JournalContents &journal, const platform::SystemFolders &folders,
                            const InstallLog &log, platform::RegistryStore *registry) {
    const JournalScope scope(journal, folders);
    const QList<JournalEntry> &entries = journal.entries;
    QStringList failures;
    QSet<QString> restored;   // files put back from their kept copies
    QSet<QString> unrestored; // kept copies that could not be put back: they stay
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const JournalEntry &e = *it;
        if (e.type == Type::RegistryKey || e.type == Type::RegistryValue) {
            const QString failure =
                registry ? undoRegistryEntry(*registry, e, log)
                         : QStringLiteral("the registry store cannot be opened to restore %1")
                               .arg(e.path);
            if (!failure.isEmpty()) failures << failure;
            continue;
        }
        if (const QString why = scope.refusal(e); !why.isEmpty()) {
            failures << QStringLiteral("not undoing the journal's %1: %2").arg(e.path, why);
            continue;
        }
        const std::string path = local(e.path);
        const std::optional<Kind> kind = platform::entryKindOf(u16(e.path));
        const bool writtenHere = kind == Kind::File && holds(e.path, scope.written(e.path));
        // A module copy this run put in place was registered only after its digest
        // was journalled: it is unregistered before it goes, or its registration
        // would outlive it. A dropped module the run unregistered itself is not
        // unregistered twice.
        if (e.kind == OwnedKind::Module && writtenHere &&
            (e.type == Type::Created || e.type == Type::Replaced) &&
            std::none_of(entries.cbegin(), entries.cend(), [&](const JournalEntry &other) {
                return other.type == Type::Unregistered && other.path == e.path;
            }))
            unregisterModule(e.path);
        if (e.type == Type::Replaced) {
            const std::optional<FileDigest> kept = scope.kept(e.kept);
            // Without its "kept" line the copy was never finished, and the file
            // itself was not yet touched.
            if (!kept) continue;
            if (!holds(e.kept, kept)) {
                unrestored.insert(e.kept);
                if (!(kind == Kind::File && matchesDigest(e.path, *kept)))
                    failures << QStringLiteral("restoring %1: its kept copy %2 is missing or "
                                               "changed")
                                    .arg(e.path, e.kept);
                continue;
            }
            if (platform::moveFile(u16(e.kept), u16(e.path)) == 0) {
                restored.insert(e.path);
                log.write(QStringLiteral("rollback: restored %1").arg(e.path));
            } else {
                unrestored.insert(e.kept);
                failures << QStringLiteral("restoring %1 from %2").arg(e.path, e.kept);
            }
        } else if (e.type == Type::Created && kind && kind != Kind::Folder) {
            // A file the run wrote goes only while it holds what the run wrote;
            // without a digest the run was killed between writing it and noting it.
            const std::optional<FileDigest> digest = scope.written(e.path);
            if (kind != Kind::File || (digest && !writtenHere)) {
                failures << QStringLiteral("%1 changed since the run wrote it; left in place")
                                .arg(e.path);
            } else if (::unlink(path.c_str()) == 0) {
                log.write(QStringLiteral("rollback: removed %1").arg(e.path));
            } else {
                failures << QStringLiteral("removing %1").arg(e.path);
            }
        } else if (e.type == Type::Folder && kind == Kind::Folder) {
            removeTemporaryFiles(e.path, journal.header.run);
            if (::rmdir(path.c_str()) == 0)
                log.write(QStringLiteral("rollback: removed the folder %1").arg(e.path));
            else
                failures << QStringLiteral("removing the folder %1 (not empty)").arg(e.path);
        } else if (e.type == Type::KeepFolder) {
            clearKeepFolder(scope, entries, journal.header.run, unrestored);
        } else if (e.type == Type::ScratchFolder) {
            removeScratchFolder(scope);
        }
    }
    for (const QString &folder : scope.temporaryFolders())
        removeTemporaryFiles(folder, journal.header.run);
    // Modules are registered again only now that every file is back in place: the
    // module's own files may have been restored after its unregistration entry. Only
    // a copy just put back from its checked kept copy is loaded.
    QStringList registered;
    for (const JournalEntry &e : entries) {
        const bool unregistered = e.type == Type::Unregistered;
        if ((!unregistered && (e.type != Type::Replaced || e.kind != OwnedKind::Module)) ||
            registered.contains(e.path) || !scope.refusal(e).isEmpty())
            continue;
        registered << e.path;
        if (!restored.contains(e.path)) {
            if (unregistered)
                failures << QStringLiteral("registering %1 again: it was not restored").arg(e.path);
            continue;
        }
        if (const QString why = registerModule(e.path); why.isEmpty())
            log.write(QStringLiteral("rollback: registered %1 again").arg(e.path));
        else if (unregistered)
            failures << QStringLiteral("registering %1 again: %2").arg(e.path, why);
    }
    return failures;
}

QStringList finishCommittedJournal(const JournalContents &journal,
                                   const platform::SystemFolders &folders, const InstallLog &log) {
    const JournalScope scope(journal, folders);
    QStringList failures = clearKeepFolder(scope, journal.entries, journal.header.run);
    removeScratchFolder(scope);
    for (const QString &folder : scope.temporaryFolders())
        removeTemporaryFiles(folder, journal.header.run);
    if (platform::pathExists(u16(scope.scratchFolder())))
        failures << QStringLiteral("removing the unpack folder %1").arg(scope.scratchFolder());
    log.write(QStringLiteral("recovery: the committed run's clean-up is finished"));
    return failures;
}

} // namespace vorn::setup
