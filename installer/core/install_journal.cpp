#include "install_journal.h"

#include "copy_tree.h"
#include "error_text.h"
#include "file_digest.h"
#include "module_step.h"
#include "qt_text.h"
#include "record_fields.h"
#include "registry_journal.h"

#include "platform/folder_tree.h"
#include "platform/system.h"
#include "platform/text_encoding.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vorn::setup {
namespace {

constexpr qint64 kLargestJournal = 256 * 1024 * 1024;

const std::pair<JournalEntry::Type, const char *> kTypes[] = {
    {JournalEntry::Type::KeepFolder, "keep-folder"},
    {JournalEntry::Type::ScratchFolder, "scratch-folder"},
    {JournalEntry::Type::Folder, "folder"},
    {JournalEntry::Type::Created, "create"},
    {JournalEntry::Type::Replaced, "replace"},
    {JournalEntry::Type::Unregistered, "unregister"},
    {JournalEntry::Type::RegistryKey, "registry-key"},
    {JournalEntry::Type::RegistryValue, "registry-value"},
};

bool isRegistryEntry(JournalEntry::Type type) {
    return type == JournalEntry::Type::RegistryKey || type == JournalEntry::Type::RegistryValue;
}

QByteArray lineOf(const JournalEntry &e) {
    QList<QString> fields;
    for (const auto &[type, tag] : kTypes)
        if (type == e.type) fields << QLatin1String(tag);
    if (isRegistryEntry(e.type)) return joinFields(fields << registryEntryFields(e)) + '\n';
    if (e.type == JournalEntry::Type::Created || e.type == JournalEntry::Type::Replaced)
        fields << kindName(e.kind);
    fields << e.path;
    if (e.type == JournalEntry::Type::Replaced) fields << e.kept;
    return joinFields(fields) + '\n';
}

std::optional<JournalEntry> entryOf(const QList<QString> &f) {
    JournalEntry e;
    bool known = false;
    for (const auto &[type, tag] : kTypes)
        if (f.value(0) == QLatin1String(tag)) {
            e.type = type;
            known = true;
        }
    if (!known) return std::nullopt;
    if (isRegistryEntry(e.type)) return registryEntryFrom(e.type, f.mid(1));
    using T = JournalEntry::Type;
    const bool withKind = e.type == T::Created || e.type == T::Replaced;
    const qsizetype expected = e.type == T::Replaced ? 4 : withKind ? 3 : 2;
    if (f.size() != expected) return std::nullopt;
    if (withKind) {
        bool kindKnown = false;
        for (OwnedKind kind :
             {OwnedKind::File, OwnedKind::Font, OwnedKind::Launcher, OwnedKind::Module})
            if (kindName(kind) == f[1]) {
                e.kind = kind;
                kindKnown = true;
            }
        if (!kindKnown) return std::nullopt;
    }
    e.path = f[withKind ? 2 : 1];
    if (e.type == T::Replaced) e.kept = f[3];
    return e;
}

std::string local(const QString &path) {
    return path.toUtf8().toStdString();
}

} // namespace

bool InstallJournal::open(const QString &journalPath, const QString &tempFolder, QString *error) {
    setup::makePath(journalPath);
    file_.setFileName(journalPath);
    // A journal that is already there belongs to a run whose rollback is not done.
    if (file_.exists() || !file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error)
            *error = QStringLiteral("the install journal %1 cannot be started: %2")
                         .arg(journalPath, file_.exists() ? QStringLiteral("it already exists")
                                                          : file_.errorString());
        return false;
    }
    std::string pattern = local(tempFolder) + "vorn-kept-XXXXXX";
    setup::makePath(tempFolder);
    if (::mkdtemp(pattern.data()) == nullptr) {
        if (error)
            *error = QStringLiteral("no keep folder in %1: %2").arg(tempFolder, errorText(errno));
        file_.close();
        file_.remove();
        return false;
    }
    keepFolder_ = QString::fromUtf8(pattern.c_str()) + u'/';
    return append({JournalEntry::Type::KeepFolder, OwnedKind::File, keepFolder_, {}});
}

bool InstallJournal::append(const JournalEntry &entry) {
    entries_ << entry;
    const QByteArray line = lineOf(entry);
    // On the disk before the action it announces, or a kill could hide the action.
    return file_.write(line) == line.size() && file_.flush() && ::fsync(file_.handle()) == 0;
}

const JournalEntry *InstallJournal::find(const QString &path) const {
    for (const JournalEntry &entry : entries_)
        if (entry.path == path && entry.type != JournalEntry::Type::KeepFolder &&
            entry.type != JournalEntry::Type::Unregistered && !isRegistryEntry(entry.type))
            return &entry;
    return nullptr;
}

bool InstallJournal::noted(const JournalEntry &registryEntry) const {
    return std::any_of(entries_.cbegin(), entries_.cend(), [&](const JournalEntry &entry) {
        return sameRegistryItem(entry, registryEntry);
    });
}

bool InstallJournal::beforeWrite(const QString &path, OwnedKind kind, QString *error) {
    if (!isOpen() || find(path)) return true;
    const auto journalFailed = [error] {
        if (error) *error = QStringLiteral("the install journal cannot be written");
        return false;
    };
    const std::optional<platform::EntryKind> existing = platform::entryKindOf(u16(path));
    if (!existing) return append({JournalEntry::Type::Created, kind, path, {}}) || journalFailed();
    const QString kept =
        keepFolder_ + QString::number(++keptCount_) + u'-' + QFileInfo(path).fileName();
    // Only a plain file can be kept and restored; a link or a folder in the way
    // fails the write instead of being followed or replaced.
    const int copied =
        existing == platform::EntryKind::File
            ? platform::copyFile(u16(path), u16(kept), platform::CopyMode::FailIfExists)
            : EEXIST;
    if (copied != 0) {
        if (error)
            *error = QStringLiteral("%1 cannot be kept aside before it is replaced (%2)")
                         .arg(path, errorText(copied));
        return false;
    }
    return append({JournalEntry::Type::Replaced, kind, path, kept}) || journalFailed();
}

int InstallJournal::makePath(const QString &folder) {
    // Journal each missing folder from the top down before any is made.
    const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    QString path = QStringLiteral("/");
    for (const QString &part : parts) {
        path += part + u'/';
        if (platform::pathExists(u16(path)) || find(path)) continue;
        if (isOpen() && !append({JournalEntry::Type::Folder, OwnedKind::File, path, {}}))
            return EIO;
    }
    return setup::makePath(folder);
}

bool InstallJournal::noteScratchFolder(const QString &folder) {
    return !isOpen() || append({JournalEntry::Type::ScratchFolder, OwnedKind::File, folder, {}});
}

bool InstallJournal::noteUnregistration(const QString &path) {
    return !isOpen() || append({JournalEntry::Type::Unregistered, OwnedKind::Module, path, {}});
}

bool InstallJournal::beforeRegistryChange(const platform::RegistryStore &store,
                                          const platform::RegistryChange &change) {
    if (!isOpen()) return true;
    for (const JournalEntry &entry : registryStateBefore(store, change))
        if (!noted(entry) && !append(entry)) return false;
    return true;
}

QStringList InstallJournal::rollBack(const InstallLog &log, platform::RegistryStore *registry) {
    const QStringList failures = rollBackEntries(entries_, log, registry);
    file_.close();
    file_.remove();
    entries_.clear();
    return failures;
}

void InstallJournal::complete(const QStringList &keepCopies) {
    removeKeepFolder(keepFolder_, entries_, keepCopies);
    file_.close();
    file_.remove();
}

QString installJournalPath(const QString &stateFolder) {
    return stateFolder + QStringLiteral("install-journal.txt");
}

std::optional<QList<JournalEntry>> readJournal(const QString &journalPath) {
    const std::optional<QByteArray> bytes = readRegularFile(journalPath, kLargestJournal);
    if (!bytes) return std::nullopt;
    QList<JournalEntry> entries;
    // A kill can cut the last line short: it announced nothing that happened.
    for (const QByteArray &line : bytes->split('\n'))
        if (const auto entry = entryOf(splitFields(line))) entries << *entry;
    return entries;
}

QStringList rollBackEntries(const QList<JournalEntry> &entries, const InstallLog &log,
                            platform::RegistryStore *registry) {
    using T = JournalEntry::Type;
    using Kind = platform::EntryKind;
    QStringList failures;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const JournalEntry &e = *it;
        if (isRegistryEntry(e.type)) {
            const QString failure =
                registry ? undoRegistryEntry(*registry, e, log)
                         : QStringLiteral("the registry store cannot be opened to restore %1")
                               .arg(e.path);
            if (!failure.isEmpty()) failures << failure;
            continue;
        }
        const std::string path = local(e.path);
        const std::optional<Kind> kind = platform::entryKindOf(u16(e.path));
        // A module copy this run put in place may have been registered: it is
        // unregistered before it goes, or its registration would outlive it. A
        // dropped module the run unregistered itself is not unregistered twice.
        if (e.kind == OwnedKind::Module && kind == Kind::File &&
            (e.type == T::Created || e.type == T::Replaced) &&
            std::none_of(entries.cbegin(), entries.cend(), [&](const JournalEntry &other) {
                return other.type == T::Unregistered && other.path == e.path;
            }))
            unregisterModule(e.path);
        if (e.type == T::Replaced) {
            if (platform::pathExists(u16(e.kept))) {
                if (platform::moveFile(u16(e.kept), u16(e.path)) == 0)
                    log.write(QStringLiteral("rollback: restored %1").arg(e.path));
                else
                    failures << QStringLiteral("restoring %1 from %2").arg(e.path, e.kept);
            }
        } else if (e.type == T::Created && kind && kind != Kind::Folder) {
            if (::unlink(path.c_str()) == 0)
                log.write(QStringLiteral("rollback: removed %1").arg(e.path));
            else
                failures << QStringLiteral("removing %1").arg(e.path);
        } else if (e.type == T::Folder && kind == Kind::Folder) {
            if (::rmdir(path.c_str()) == 0)
                log.write(QStringLiteral("rollback: removed the folder %1").arg(e.path));
            else
                failures << QStringLiteral("removing the folder %1 (not empty)").arg(e.path);
        } else if (e.type == T::KeepFolder) {
            removeKeepFolder(e.path, entries);
        } else if (e.type == T::ScratchFolder && kind) {
            platform::removeTree(u16(e.path));
        }
    }
    // Modules are registered again only now that every file is back in place: the
    // module's own files may have been restored after its unregistration entry. An
    // earlier copy that the run replaced is registered again too, as it was before the
    // run; the file it was may have been no module at all, so only an unregistered
    // module that cannot be registered again is a failure.
    QStringList registered;
    for (const JournalEntry &e : entries) {
        const bool unregistered = e.type == T::Unregistered;
        if ((!unregistered && (e.type != T::Replaced || e.kind != OwnedKind::Module)) ||
            registered.contains(e.path))
            continue;
        registered << e.path;
        if (const QString why = registerModule(e.path); why.isEmpty())
            log.write(QStringLiteral("rollback: registered %1 again").arg(e.path));
        else if (unregistered)
            failures << QStringLiteral("registering %1 again: %2").arg(e.path, why);
    }
    return failures;
}

void removeKeepFolder(const QString &folder, const QList<JournalEntry> &entries,
                      const QStringList &spare) {
    if (folder.isEmpty()) return;
    for (const JournalEntry &entry : entries)
        if (entry.type == JournalEntry::Type::Replaced && entry.kept.startsWith(folder) &&
            !spare.contains(entry.kept))
            ::unlink(local(entry.kept).c_str());
    ::rmdir(local(folder).c_str()); // stays while it still holds spared copies
}

} // namespace vorn::setup
