#include "uninstall_run.h"

#include "folder_choice.h"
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
#include <cstring>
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

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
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
                           platform::RegistryStore *registry, const InstallLog &log)
    : folders_(folders), registry_(registry), log_(log) {}

bool UninstallRun::locate(const QString &dir, const QString &productFolder,
                          const QString &recordBeside, QString *error) {
    QString location;
    if (!dir.isEmpty()) {
        location = withTrailingSlash(QDir::cleanPath(QDir(dir).absolutePath()));
    } else if (registry_ && !productFolder.isEmpty() &&
               !installedLocation(*registry_, productFolder).isEmpty()) {
        location = installedLocation(*registry_, productFolder);
    } else if (!recordBeside.isEmpty() && QFileInfo::exists(recordBeside)) {
        location = QFileInfo(recordBeside).absolutePath();
        location = withTrailingSlash(location.left(location.lastIndexOf(u'/')));
    } else {
        if (error)
            *error = QStringLiteral(
                "no installation of the product is registered; name it with --dir DIR");
        return false;
    }
    QString why;
    const std::optional<InstallRecord> record = readRecord(recordPathIn(location), &why);
    if (!record) {
        if (error)
            *error = QStringLiteral("no install record in %1 (nothing is installed there, or it "
                                    "was uninstalled already): %2")
                         .arg(location, why);
        return false;
    }
    // A record copied from another installation names that installation's folder.
    if (canonical(record->location).isEmpty() ||
        canonical(record->location) != canonical(location)) {
        if (error)
            *error = QStringLiteral("the install record in %1 belongs to the installation in %2; "
                                    "nothing was changed")
                         .arg(location, record->location);
        return false;
    }
    record_ = *record;
    return true;
}

bool UninstallRun::sharedWithAnotherProduct(const OwnedFile &file) const {
    if (!registry_) return false;
    const QString root = uninstallKeyFor(QString());
    for (const std::u16string &name : registry_->subKeys(Hive::LocalMachine, u16(root))) {
        platform::RegValue value;
        if (registry_->queryValue(Hive::LocalMachine, u16(root + u'\\' + qs(name)),
                                  u"InstallLocation", value) != platform::RegStatus::Ok)
            continue;
        const QString location = qs(value.text().value_or(std::u16string()));
        if (location.isEmpty() || canonical(location) == canonical(record_.location)) continue;
        if (const auto other = readRecord(recordPathIn(location), nullptr))
            if (const OwnedFile *theirs = other->file(file.path);
                theirs && theirs->kind == file.kind)
                return true;
    }
    return false;
}

UninstallResult UninstallRun::run(bool removeData,
                                  const std::function<void(const QString &)> &report) {
    UninstallResult result;
    const OwnedAreas areas(record_.location, folders_);
    const auto say = [&](const QString &line) {
        report(line);
        log_.write(QStringLiteral("uninstall: ") + line);
    };
    const auto failed = [&](const QString &line) {
        result.failures << line;
        say(line);
    };
    const auto keep = [&](const QString &path, const QString &why) {
        result.kept << QStringLiteral("%1 (%2)").arg(path, why);
        say(QStringLiteral("kept %1 (%2)").arg(path, why));
    };
    say(QStringLiteral("uninstalling %1 from %2").arg(record_.name, record_.location));

    // Files, launchers, fonts and modules, as installed.
    QStringList keptPaths;
    for (const OwnedFile &file : record_.files) {
        if (const QString why = areas.refuseFile(file.kind, file.path); !why.isEmpty()) {
            failed(QStringLiteral("refused %1: %2").arg(file.path, why));
            continue;
        }
        if (!exists(file.path)) {
            say(QStringLiteral("already gone: %1").arg(file.path));
            continue;
        }
        const bool unchanged = digestOf(file.path) == file.digest;
        if (!removeData && (!unchanged || isUserData(file.path))) {
            keptPaths << file.path;
            keep(file.path, unchanged ? QStringLiteral("user data")
                                      : QStringLiteral("changed since the installation"));
            continue;
        }
        if (file.kind == OwnedKind::Font && sharedWithAnotherProduct(file)) {
            keptPaths << file.path;
            keep(file.path, QStringLiteral("another installed product uses it too"));
            continue;
        }
        if (file.kind == OwnedKind::Module && unchanged) unregisterModule(file.path);
        if (::unlink(file.path.toUtf8().constData()) == 0)
            say(QStringLiteral("removed %1").arg(file.path));
        else
            failed(QStringLiteral("could not remove %1: %2").arg(file.path, errorText(errno)));
    }

    // What the installation replaced, from the copies kept aside.
    for (const ReplacedFile &replaced : record_.replaced) {
        const OwnedFile *owned = record_.file(replaced.path);
        QString why = areas.refuseFile(owned ? owned->kind : OwnedKind::File, replaced.path);
        if (why.isEmpty()) why = areas.refuseKeptCopy(replaced.keptAt);
        if (!why.isEmpty()) {
            failed(QStringLiteral("refused to restore %1 from %2: %3")
                       .arg(replaced.path, replaced.keptAt, why));
            continue;
        }
        if (!exists(replaced.keptAt)) {
            say(QStringLiteral("no kept copy of the earlier %1 is left").arg(replaced.path));
            continue;
        }
        if (keptPaths.contains(replaced.path) || exists(replaced.path)) {
            keep(replaced.keptAt, QStringLiteral("the earlier %1").arg(replaced.path));
            continue;
        }
        if (const int error = platform::moveFile(u16(replaced.keptAt), u16(replaced.path));
            error == 0)
            say(QStringLiteral("restored %1").arg(replaced.path));
        else
            failed(QStringLiteral("could not restore %1: %2").arg(replaced.path, errorText(error)));
        ::rmdir(QFileInfo(replaced.keptAt).absolutePath().toUtf8().constData());
    }

    // Registry values back to what they were, the keys the installation deleted back
    // in place, then the keys it created that nothing else uses. A value changed (or,
    // once deleted, set again) since is left as it is.
    if (registry_) {
        for (auto it = record_.values.crbegin(); it != record_.values.crend(); ++it) {
            const QString where = QStringLiteral("%1\\%2 %3")
                                      .arg(qs(platform::hiveName(it->hive)), it->key,
                                           it->name.isEmpty() ? QStringLiteral("@") : it->name);
            platform::RegValue now;
            const bool present = registry_->queryValue(it->hive, u16(it->key), u16(it->name),
                                                       now) == platform::RegStatus::Ok;
            if (it->now && !present) continue;
            if (present && !(it->now == now)) {
                keep(where, it->now ? QStringLiteral("changed since the installation")
                                    : QStringLiteral("set again since the installation"));
                continue;
            }
            const platform::RegStatus status =
                it->previous ? restoreValue(*registry_, *it)
                             : registry_->deleteValue(it->hive, u16(it->key), u16(it->name));
            if (status == platform::RegStatus::Ok)
                say((it->previous ? QStringLiteral("restored the value %1")
                                  : QStringLiteral("removed the value %1"))
                        .arg(where));
            else
                failed(QStringLiteral("could not change the value %1").arg(where));
        }
        QList<CreatedKey> removedKeys = record_.removedKeys;
        std::sort(removedKeys.begin(), removedKeys.end(),
                  [](const CreatedKey &a, const CreatedKey &b) {
                      return a.key.count(u'\\') < b.key.count(u'\\');
                  });
        for (const CreatedKey &key : removedKeys) {
            const QString where = qs(platform::hiveName(key.hive)) + u'\\' + key.key;
            if (keyIsStored(*registry_, key.hive, key.key)) continue;
            if (registry_->createKey(key.hive, u16(key.key)) == platform::RegStatus::Ok)
                say(QStringLiteral("restored the key %1").arg(where));
            else
                failed(QStringLiteral("could not restore the key %1").arg(where));
        }
        QList<CreatedKey> keys = record_.keys;
        std::sort(keys.begin(), keys.end(), [](const CreatedKey &a, const CreatedKey &b) {
            return a.key.count(u'\\') > b.key.count(u'\\');
        });
        for (const CreatedKey &key : keys) {
            const QString where = qs(platform::hiveName(key.hive)) + u'\\' + key.key;
            if (!registry_->keyExists(key.hive, u16(key.key))) continue;
            if (!registry_->values(key.hive, u16(key.key)).empty() ||
                !registry_->subKeys(key.hive, u16(key.key)).empty()) {
                keep(where, QStringLiteral("it holds values or keys of others"));
                continue;
            }
            if (registry_->deleteKey(key.hive, u16(key.key)) == platform::RegStatus::Ok)
                say(QStringLiteral("removed the key %1").arg(where));
            else
                failed(QStringLiteral("could not remove the key %1").arg(where));
        }
    } else if (!record_.keys.isEmpty() || !record_.values.isEmpty()) {
        failed(QStringLiteral("the registry store cannot be opened; its entries stay"));
    }

    // The record itself, then every folder the installation made that is left empty.
    const QString recordPath = recordPathIn(record_.location);
    if (::unlink(recordPath.toUtf8().constData()) == 0)
        say(QStringLiteral("removed %1").arg(recordPath));
    else
        failed(QStringLiteral("could not remove %1: %2").arg(recordPath, errorText(errno)));
    QStringList folders = record_.folders;
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : folders) {
        if (const QString why = areas.refuseFolder(folder); !why.isEmpty()) {
            failed(QStringLiteral("refused the folder %1: %2").arg(folder, why));
            continue;
        }
        if (!exists(folder)) continue;
        if (::rmdir(folder.toUtf8().constData()) == 0)
            say(QStringLiteral("removed the folder %1").arg(folder));
        else if (errno == ENOTEMPTY || errno == EEXIST)
            keep(folder, QStringLiteral("it still holds files that stay"));
        else
            failed(
                QStringLiteral("could not remove the folder %1: %2").arg(folder, errorText(errno)));
    }
    say(result.ok() ? QStringLiteral("uninstall complete")
                    : QStringLiteral("uninstall finished; %1 thing(s) not removed or restored")
                          .arg(result.failures.size()));
    return result;
}

} // namespace vorn::setup
