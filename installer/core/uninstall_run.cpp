#include "uninstall_run.h"

#include "error_text.h"
#include "file_digest.h"
#include "folder_choice.h"
#include "install_journal.h"
#include "module_step.h"
#include "owned_areas.h"
#include "qt_text.h"
#include "registry_snapshot.h"
#include "uninstall_entry.h"

#include "platform/system.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace vorn::setup {
namespace {

using platform::Hive;

bool exists(const QString &path) {
    return platform::pathExists(u16(path));
}

bool isUserData(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    return name.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive) ||
           name.compare(QLatin1String("vornsetting.tvo"), Qt::CaseInsensitive) == 0;
}

QString canonical(const QString &folder) {
    return QFileInfo(folder).canonicalFilePath();
}

// Sets a value back to its data before the installation, in its key made anew when
// the installation deleted that too.
platform::RegStatus restoreValue(platform::RegistryStore &store, const ValueChange &change) {
    const platform::RegStatus made = store.createKey(change.hive, u16(change.key));
    if (made != platform::RegStatus::Ok) return made;
    return store.setValue(change.hive, u16(change.key), u16(change.name), *change.previous);
}

} // namespace

UninstallRun::UninstallRun(const platform::SystemFolders &folders,
                           platform::RegistryStore *registry, const InstallLog &log,
                           Language language)
    : folders_(folders), registry_(registry), log_(log), language_(language) {}

bool UninstallRun::locate(const QString &dir, const QString &productFolder,
                          const QString &recordBeside, QString *error) {
    const auto refuse = [&](const Phrase &why) {
        log_.write(QStringLiteral("uninstall: refused: ") + why.in(Language::English));
        if (error) *error = why.in(language_);
        return false;
    };
    QString location;
    if (!dir.isEmpty()) location = withTrailingSlash(QDir::cleanPath(QDir(dir).absolutePath()));
    if (location.isEmpty() && registry_ && !productFolder.isEmpty())
        location = installedLocation(*registry_, productFolder);
    if (location.isEmpty() && !recordBeside.isEmpty() && QFileInfo::exists(recordBeside)) {
        location = QFileInfo(recordBeside).absolutePath();
        location = withTrailingSlash(location.left(location.lastIndexOf(u'/')));
    }
    if (location.isEmpty()) return refuse({IdsNoInstallation});
    QString why;
    const std::optional<InstallRecord> record = readRecord(recordPathIn(location), &why);
    if (!record) return refuse({IdsNoRecord, {location, why}});
    // A record copied from another installation names that installation's folder.
    const QString recorded = canonical(record->location);
    if (recorded.isEmpty() || recorded != canonical(location))
        return refuse({IdsForeignRecord, {location, record->location}});
    record_ = *record;
    return true;
}

QList<InstallRecord> UninstallRun::readOtherRecords() const {
    QList<InstallRecord> others;
    if (!registry_) return others;
    const QString root = uninstallKeyFor(QString());
    const QString own = canonical(record_.location);
    for (const std::u16string &name : registry_->subKeys(Hive::LocalMachine, u16(root))) {
        platform::RegValue value;
        if (registry_->queryValue(Hive::LocalMachine, u16(root + u'\\' + qs(name)),
                                  u"InstallLocation", value) != platform::RegStatus::Ok)
            continue;
        const QString location = qs(value.text().value_or(std::u16string()));
        if (location.isEmpty() || canonical(location) == own) continue;
        if (auto other = readRecord(recordPathIn(location), nullptr)) others << std::move(*other);
    }
    return others;
}

bool UninstallRun::sharedWithAnotherProduct(const OwnedFile &file) {
    if (!otherRecords_) otherRecords_ = readOtherRecords();
    return std::any_of(otherRecords_->cbegin(), otherRecords_->cend(),
                       [&](const InstallRecord &other) {
                           const OwnedFile *theirs = other.file(file.path);
                           return theirs && theirs->kind == file.kind;
                       });
}

UninstallResult UninstallRun::run(bool removeData,
                                  const std::function<void(const QString &)> &report,
                                  bool retryOnFailure) {
    UninstallResult result;
    const OwnedAreas areas(record_.location, folders_);
    const auto say = [&](const Phrase &line) {
        report(line.in(language_));
        log_.write(QStringLiteral("uninstall: ") + line.in(Language::English));
    };
    const auto failed = [&](const Phrase &line) {
        result.failures << line.in(language_);
        say(line);
    };
    const auto keep = [&](const QString &path, const Phrase &why) {
        result.kept << Phrase{IdsKeptItem, {path}, {why}}.in(language_);
        say({IdsKept, {path}, {why}});
    };
    say({IdsUninstalling, {record_.name, record_.location}});

    // The uninstall is journalled as a whole before it starts, so that a kill part-way
    // is finished by the next run of setup. What it needs to be run again (its record,
    // its uninstaller and the uninstall entry that names them) goes last, and only
    // when everything else went.
    InstallJournal journal;
    QString why;
    if (!journal.open(installJournalPath(qs(folders_.stateFolder())),
                      removeData ? JournalOperation::UninstallWithData
                                 : JournalOperation::Uninstall,
                      record_.location, qs(folders_.tempFolder()), &why)) {
        failed({IdsCouldNotRemove, {record_.location, why}});
        return result;
    }
    const QString recordPath = recordPathIn(record_.location);
    const QString uninstaller = uninstallFolderIn(record_.location) + QStringLiteral("setup");
    const QString entryKey = uninstallKeyFor(record_.product);
    const auto lastOfAll = [&](const QString &path) {
        return path == recordPath || path == uninstaller;
    };

    // Files, launchers, fonts and modules, as installed.
    replacedPaths_.clear();
    for (const ReplacedFile &replaced : record_.replaced)
        replacedPaths_.insert(replaced.path);
    QSet<QString> keptPaths; // asked once per replaced file
    QList<OwnedFile> last;
    for (const OwnedFile &file : record_.files) {
        if (lastOfAll(file.path)) {
            last << file;
            continue;
        }
        removeFile(file, areas, removeData, keptPaths, say, failed, keep);
    }
    // With the data, the databases the user kept at an upgrade go too: they are the
    // product's, though no longer recorded as installed files.
    if (removeData)
        for (const DatabaseNote &database : record_.databases)
            if (!record_.file(database.path))
                removeFile({OwnedKind::File, database.path, {}}, areas, true, keptPaths, say,
                           failed, keep);

    // What the installation replaced, from the copies kept aside.
    for (const ReplacedFile &replaced : record_.replaced) {
        const OwnedFile *owned = record_.file(replaced.path);
        const OwnedKind kind = owned ? owned->kind : OwnedKind::File;
        Phrase refusal = areas.refuseFile(kind, replaced.path);
        if (refusal.isEmpty()) refusal = areas.refuseKeptCopy(replaced.keptAt);
        if (!refusal.isEmpty()) {
            failed({IdsRefusedRestore, {replaced.path, replaced.keptAt}, {refusal}});
            continue;
        }
        if (!exists(replaced.keptAt)) {
            say({IdsNoKeptCopy, {replaced.path}});
            continue;
        }
        // With the data, the product's own data files that an earlier installation
        // left behind go too: their kept copies are never put back into a removal.
        if (removeData && isUserData(replaced.path)) {
            if (::unlink(replaced.keptAt.toUtf8().constData()) == 0)
                say({IdsRemoved, {replaced.keptAt}});
            else
                failed({IdsCouldNotRemove, {replaced.keptAt, errorText(errno)}});
            ::rmdir(QFileInfo(replaced.keptAt).absolutePath().toUtf8().constData());
            continue;
        }
        if (keptPaths.contains(replaced.path) || exists(replaced.path)) {
            keep(replaced.keptAt, {IdsEarlierFile, {replaced.path}});
            continue;
        }
        // Its folder may have gone since the installation; the earlier file comes
        // back into it all the same.
        if (const Phrase noWay = areas.makeWayTo(kind, replaced.path); !noWay.isEmpty()) {
            failed({IdsCouldNotRestore, {replaced.path}, {noWay}});
            continue;
        }
        if (const int error = platform::moveFile(u16(replaced.keptAt), u16(replaced.path));
            error == 0)
            say({IdsRestored, {replaced.path}});
        else
            failed({IdsCouldNotRestore, {replaced.path, errorText(error)}});
        ::rmdir(QFileInfo(replaced.keptAt).absolutePath().toUtf8().constData());
    }

    // The uninstall entry and the keys above it, which the installation may have made
    // for it: they go in the last pass, once the entry itself is gone.
    const auto isEntry = [&](platform::Hive hive, const QString &key) {
        return hive == Hive::LocalMachine &&
               (key.compare(entryKey, Qt::CaseInsensitive) == 0 ||
                entryKey.startsWith(key + u'\\', Qt::CaseInsensitive));
    };
    undoRegistry([&](platform::Hive hive, const QString &key) { return !isEntry(hive, key); }, say,
                 failed, keep);
    // A failed run keeps its journal, so that the next run of setup (after a full disk
    // or an I/O error has passed) finishes it as it would a killed one; a run that is
    // itself that retry lets it go, and the uninstall stays open to be run again.
    const auto end = [&] {
        if (result.ok() || !retryOnFailure) {
            journal.close(); // a journal left behind is only finished by the next run
            return;
        }
        journal.leave();
        say({IdsUninstallRetried});
    };
    if (!result.ok()) {
        // Something stays: the record, the uninstaller and the uninstall entry stay
        // with it, so that the uninstall can be run again and finish.
        say({IdsUninstallIncomplete, {QString::number(result.failures.size())}});
        end();
        return result;
    }
    undoRegistry(isEntry, say, failed, keep);
    if (!result.ok()) {
        // The entry is still (partly) there: so are the record and the uninstaller.
        say({IdsUninstallIncomplete, {QString::number(result.failures.size())}});
        end();
        return result;
    }
    for (const OwnedFile &file : last)
        if (file.path != recordPath)
            removeFile(file, areas, removeData, keptPaths, say, failed, keep);

    // The record itself, then every folder the installation made that is left empty.
    // The folders are journalled first: once the record is gone, only the journal
    // still names them.
    if (!journal.noteFoldersToRemove(record_.folders)) {
        failed({IdsCouldNotRemove, {recordPath, errorText(EIO)}});
        end();
        return result;
    }
    if (::unlink(recordPath.toUtf8().constData()) == 0)
        say({IdsRemoved, {recordPath}});
    else if (errno != ENOENT)
        failed({IdsCouldNotRemove, {recordPath, errorText(errno)}});
    removeEmptyFolders(record_.folders, areas, say, failed, keep);
    if (result.ok())
        say({IdsUninstallComplete});
    else
        say({IdsUninstallIncomplete, {QString::number(result.failures.size())}});
    end();
    return result;
}

void removeEmptyFolders(QStringList folders, const OwnedAreas &areas,
                        const std::function<void(const Phrase &)> &say,
                        const std::function<void(const Phrase &)> &failed,
                        const std::function<void(const QString &, const Phrase &)> &keep) {
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : folders) {
        if (const Phrase refusal = areas.refuseFolder(folder); !refusal.isEmpty()) {
            failed({IdsRefusedFolder, {folder}, {refusal}});
            continue;
        }
        if (!exists(folder)) continue;
        if (::rmdir(folder.toUtf8().constData()) == 0)
            say({IdsRemovedFolder, {folder}});
        else if (errno == ENOTEMPTY || errno == EEXIST)
            keep(folder, {IdsFolderInUse});
        else
            failed({IdsCouldNotRemoveFolder, {folder, errorText(errno)}});
    }
}

void UninstallRun::removeFile(const OwnedFile &file, const OwnedAreas &areas, bool removeData,
                              QSet<QString> &keptPaths, const Say &say, const Say &failed,
                              const Keep &keep) {
    if (const Phrase why = areas.refuseFile(file.kind, file.path); !why.isEmpty())
        return failed({IdsRefused, {file.path}, {why}});
    if (!exists(file.path)) return say({IdsAlreadyGone, {file.path}});
    // The content is read only when a decision needs it: whether the file stays
    // as the user's, and whether a module is unregistered before it goes. A file that
    // cannot be read is neither kept as changed nor removed unseen.
    std::optional<std::optional<FileDigest>> now;
    const auto digest = [&]() -> const std::optional<FileDigest> & {
        if (!now) now = digestOf(file.path);
        return *now;
    };
    const auto unchanged = [&] { return digest() && *digest() == file.digest; };
    // A file that replaced an earlier one goes only as installed, even with the data:
    // once a failed uninstall put the earlier file back, running it again must not
    // take that one away.
    const bool replacedOne =
        replacedPaths_.contains(file.path) && !(removeData && isUserData(file.path));
    const bool needsContent = !removeData || file.kind == OwnedKind::Module || replacedOne;
    if (needsContent && !digest() &&
        platform::entryKindOf(u16(file.path)) == platform::EntryKind::File)
        return failed({IdsCouldNotRemove, {file.path, errorText(errno ? errno : EIO)}});
    if ((!removeData && (!unchanged() || isUserData(file.path))) || (replacedOne && !unchanged())) {
        keptPaths << file.path;
        return keep(file.path, {unchanged() ? IdsUserData : IdsChangedSince});
    }
    if (file.kind == OwnedKind::Font && sharedWithAnotherProduct(file)) {
        keptPaths << file.path;
        return keep(file.path, {IdsSharedFont});
    }
    if (file.kind == OwnedKind::Module && unchanged()) unregisterModule(file.path);
    if (::unlink(file.path.toUtf8().constData()) == 0)
        say({IdsRemoved, {file.path}});
    else
        failed({IdsCouldNotRemove, {file.path, errorText(errno)}});
}

void UninstallRun::undoRegistry(const std::function<bool(platform::Hive, const QString &)> &which,
                                const Say &say, const Say &failed, const Keep &keep) {
    // Registry values back to what they were, the keys the installation deleted back
    // in place, then the keys it created that nothing else uses. A value changed (or,
    // once deleted, set again) since is left as it is.
    if (!registry_) {
        if (!record_.keys.isEmpty() || !record_.values.isEmpty()) failed({IdsRegistryClosed});
        return;
    }
    for (auto it = record_.values.crbegin(); it != record_.values.crend(); ++it) {
        if (!which(it->hive, it->key)) continue;
        const QString where = QStringLiteral("%1\\%2 %3")
                                  .arg(qs(platform::hiveName(it->hive)), it->key,
                                       it->name.isEmpty() ? QStringLiteral("@") : it->name);
        platform::RegValue now;
        const bool present = registry_->queryValue(it->hive, u16(it->key), u16(it->name), now) ==
                             platform::RegStatus::Ok;
        if (it->now && !present) continue;
        if (present && it->previous && *it->previous == now) continue; // done before
        if (present && !(it->now == now)) {
            keep(where, {it->now ? IdsChangedSince : IdsSetAgainSince});
            continue;
        }
        const platform::RegStatus status =
            it->previous ? restoreValue(*registry_, *it)
                         : registry_->deleteValue(it->hive, u16(it->key), u16(it->name));
        if (status == platform::RegStatus::Ok)
            say({it->previous ? IdsRestoredValue : IdsRemovedValue, {where}});
        else
            failed({IdsCouldNotChangeValue, {where}});
    }
    QList<CreatedKey> removedKeys = record_.removedKeys;
    std::sort(removedKeys.begin(), removedKeys.end(), [](const CreatedKey &a, const CreatedKey &b) {
        return a.key.count(u'\\') < b.key.count(u'\\');
    });
    for (const CreatedKey &key : removedKeys) {
        if (!which(key.hive, key.key)) continue;
        const QString where = qs(platform::hiveName(key.hive)) + u'\\' + key.key;
        if (keyIsStored(*registry_, key.hive, key.key)) continue;
        if (registry_->createKey(key.hive, u16(key.key)) == platform::RegStatus::Ok)
            say({IdsRestoredKey, {where}});
        else
            failed({IdsCouldNotRestoreKey, {where}});
    }
    QList<CreatedKey> keys = record_.keys;
    std::sort(keys.begin(), keys.end(), [](const CreatedKey &a, const CreatedKey &b) {
        return a.key.count(u'\\') > b.key.count(u'\\');
    });
    for (const CreatedKey &key : keys) {
        if (!which(key.hive, key.key)) continue;
        const QString where = qs(platform::hiveName(key.hive)) + u'\\' + key.key;
        // Only a stored key: the keys the system folders answer for exist without one.
        if (!keyIsStored(*registry_, key.hive, key.key)) continue;
        if (!registry_->values(key.hive, u16(key.key)).empty() ||
            !registry_->subKeys(key.hive, u16(key.key)).empty()) {
            keep(where, {IdsKeyInUse});
            continue;
        }
        if (registry_->deleteKey(key.hive, u16(key.key)) == platform::RegStatus::Ok)
            say({IdsRemovedKey, {where}});
        else
            failed({IdsCouldNotRemoveKey, {where}});
    }
}

} // namespace vorn::setup
