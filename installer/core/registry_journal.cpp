/*
 * Captures, before a registry change, the journal entries for what the change will touch, turns
 * entries into line fields and back, and uses them in two ways afterwards:
 * journalledRegistryStates rebuilds the before and now snapshots of only the journalled items for
 * the install record, and undoRegistryEntry puts one item back during a rollback. Keys are
 * identified by hive plus a path compared without regard to case, in the same form the snapshot
 * code uses.
 */
#include "registry_journal.h"

#include "qt_text.h"
#include "record_fields.h"
#include "registry_snapshot.h"

namespace vorn::setup {
namespace {

using platform::Hive;
using platform::RegistryChange;
using platform::RegStatus;
using Type = JournalEntry::Type;

// The key path without the leading, trailing and doubled backslashes the store
// ignores, so that one key is always noted under one spelling.
QString plainKey(const std::u16string &path) {
    // Splitting with SkipEmptyParts drops the empty pieces, so "\A\\B\" comes out as "A\B".
    return qs(path).split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

JournalEntry keyEntry(Hive hive, const QString &path, bool existed) {
    JournalEntry entry;
    entry.type = Type::RegistryKey;
    entry.hive = hive;
    entry.path = path;
    entry.keyExisted = existed;
    return entry;
}

JournalEntry valueEntry(Hive hive, const QString &path, const QString &name,
                        std::optional<platform::RegValue> previous) {
    JournalEntry entry;
    entry.type = Type::RegistryValue;
    entry.hive = hive;
    entry.path = path;
    entry.name = name;
    entry.previous = std::move(previous);
    return entry;
}

// The stored value (never one answered from the system folders), if any.
std::optional<platform::RegValue> storedValue(const platform::RegistryStore &store, Hive hive,
                                              const QString &path, const QString &name) {
    // Scans the key's stored values and matches the name without regard to case; when no name
    // matches, the result is nullopt.
    for (const auto &[stored, value] : store.values(hive, u16(path)))
        if (qs(stored).compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

QString describe(const JournalEntry &entry) {
    const QString key = qs(platform::hiveName(entry.hive)) + u'\\' + entry.path;
    if (entry.type == Type::RegistryKey) return QStringLiteral("the registry key %1").arg(key);
    // The default value, whose name is empty, is shown as "@".
    return QStringLiteral("the registry value %1 %2")
        .arg(key, entry.name.isEmpty() ? QStringLiteral("@") : entry.name);
}

} // namespace

QList<JournalEntry> registryStateBefore(const platform::RegistryStore &store,
                                        const RegistryChange &change) {
    QList<JournalEntry> entries;
    const QString path = plainKey(change.path);
    // Each key in the subtree is noted as present and each of its values with its data; when the
    // store does not hold the key, the snapshot is empty and nothing is noted.
    if (change.kind == RegistryChange::Kind::DeleteKey) {
        const RegistrySnapshot below = takeKeySnapshot(store, change.hive, path);
        for (const RegistrySnapshot::Key &key : below.keys)
            entries << keyEntry(key.hive, key.path, true);
        for (const RegistrySnapshot::Key &key : below.keys)
            for (const auto &[name, value] : key.values)
                entries << valueEntry(key.hive, key.path, name, value);
        return entries;
    }
    if (change.kind != RegistryChange::Kind::DeleteValue) {
        // From the top down, so that a rollback removes them from the bottom up.
        QString on;
        // Each prefix of the path is checked in turn: with only "A" stored, a change under "A\B\C"
        // notes "A\B" and then "A\B\C" as absent.
        for (const QString &name : path.split(u'\\')) {
            on += (on.isEmpty() ? QString() : QStringLiteral("\\")) + name;
            if (!keyIsStored(store, change.hive, on)) entries << keyEntry(change.hive, on, false);
        }
    }
    // Setting or deleting a value notes it with its current data, or as absent (nullopt) when the
    // key does not store it.
    if (change.kind != RegistryChange::Kind::CreateKey)
        entries << valueEntry(change.hive, path, qs(change.name),
                              storedValue(store, change.hive, path, qs(change.name)));
    return entries;
}

bool sameRegistryItem(const JournalEntry &a, const JournalEntry &b) {
    // Paths and value names match without regard to case; the name counts only for value entries.
    return a.type == b.type && a.hive == b.hive &&
           a.path.compare(b.path, Qt::CaseInsensitive) == 0 &&
           (a.type != Type::RegistryValue || a.name.compare(b.name, Qt::CaseInsensitive) == 0);
}

QList<QString> registryEntryFields(const JournalEntry &entry) {
    // A key line reads hive, path, present or absent; a value line reads hive, path, name, then
    // absent or the type and hex data, as in HKCU, A, n, 1, 4100 for type 1 with the bytes 41 00.
    QList<QString> fields{hiveText(entry.hive), entry.path};
    if (entry.type == Type::RegistryKey)
        return fields << (entry.keyExisted ? QStringLiteral("present") : QStringLiteral("absent"));
    fields << entry.name;
    if (!entry.previous) return fields << QStringLiteral("absent");
    return fields << valueFields(*entry.previous);
}

std::optional<JournalEntry> registryEntryFrom(Type type, const QList<QString> &f) {
    // f.value(0) gives an empty text for an empty list, and no hive matches that.
    const std::optional<Hive> hive = hiveFromText(f.value(0));
    if (!hive) return std::nullopt;
    if (type == Type::RegistryKey) {
        if (f.size() != 3 || (f[2] != QLatin1String("present") && f[2] != QLatin1String("absent")))
            return std::nullopt;
        return keyEntry(*hive, f[1], f[2] == QLatin1String("present"));
    }
    // Four fields must end in absent and five must hold a valid type and hex data; any other count
    // is rejected.
    if (f.size() == 4 && f[3] == QLatin1String("absent"))
        return valueEntry(*hive, f[1], f[2], std::nullopt);
    const std::optional<platform::RegValue> previous =
        f.size() == 5 ? valueFrom(f[3], f[4]) : std::nullopt;
    if (!previous) return std::nullopt;
    return valueEntry(*hive, f[1], f[2], previous);
}

std::pair<RegistrySnapshot, RegistrySnapshot>
journalledRegistryStates(const QList<JournalEntry> &entries, const platform::RegistryStore &store) {
    // The same "hive:folded path" form as the snapshot keys, so the two snapshots line up with
    // what recordRegistryChanges compares.
    const auto id = [](const JournalEntry &e) {
        return QString::number(int(e.hive)) + u':' + e.path.toCaseFolded();
    };
    // Which keys were there before (a key on the way that the store did not hold was
    // noted as absent; any other key the journal names was there) and are there now.
    QMap<QString, bool> existed;
    for (const JournalEntry &e : entries)
        if (e.type == Type::RegistryKey) existed.insert(id(e), e.keyExisted);
    RegistrySnapshot before, after;
    for (const JournalEntry &e : entries) {
        if (e.type != Type::RegistryKey && e.type != Type::RegistryValue) continue;
        const QString key = id(e);
        // A key with no key entry of its own, reached only through a value entry, counts as
        // present before.
        if (existed.value(key, true) && !before.keys.contains(key))
            before.keys.insert(key, {e.hive, e.path, {}});
        if (!after.keys.contains(key) && keyIsStored(store, e.hive, e.path))
            after.keys.insert(key, {e.hive, e.path, {}});
        if (e.type != Type::RegistryValue) continue;
        const QString name = e.name.toCaseFolded();
        // A value noted as absent stays out of before, and a value enters before only when its key
        // is there.
        if (e.previous && before.keys.contains(key))
            before.keys[key].values.insert(name, {e.name, *e.previous});
        if (after.keys.contains(key))
            if (const auto now = storedValue(store, e.hive, e.path, e.name))
                after.keys[key].values.insert(name, {e.name, *now});
    }
    return {before, after};
}

QString undoRegistryEntry(platform::RegistryStore &store, const JournalEntry &entry,
                          const InstallLog &log) {
    const std::u16string path = u16(entry.path);
    // A failed step returns its message without logging; a successful one is logged and gives an
    // empty text.
    const auto done = [&](RegStatus status, const QString &what) {
        if (status != RegStatus::Ok) return QStringLiteral("%1 %2").arg(what, describe(entry));
        log.write(QStringLiteral("rollback: %1 %2").arg(what, describe(entry)));
        return QString();
    };
    if (entry.type == Type::RegistryValue && entry.previous) {
        // Nothing is done when the stored data already equals the noted data.
        if (storedValue(store, entry.hive, entry.path, entry.name) == entry.previous) return {};
        // The key is made first, since the run may have removed it; if that fails, the value is
        // not set and StoreError is reported.
        return done(store.createKey(entry.hive, path) == RegStatus::Ok
                        ? store.setValue(entry.hive, path, u16(entry.name), *entry.previous)
                        : RegStatus::StoreError,
                    QStringLiteral("restoring"));
    }
    if (entry.type == Type::RegistryValue) {
        // A value noted as absent is deleted only if it is stored now.
        if (!storedValue(store, entry.hive, entry.path, entry.name)) return {};
        return done(store.deleteValue(entry.hive, path, u16(entry.name)),
                    QStringLiteral("removing"));
    }
    const bool stored = keyIsStored(store, entry.hive, entry.path);
    // A key that existed is recreated empty if it went; its values come back through their own
    // entries.
    if (entry.keyExisted)
        return stored ? QString()
                      : done(store.createKey(entry.hive, path), QStringLiteral("restoring"));
    if (!stored) return {};
    // Only what the run made goes: a key that holds anything else stays.
    if (!store.values(entry.hive, path).empty() || !store.subKeys(entry.hive, path).empty())
        return QStringLiteral("removing %1 (not empty)").arg(describe(entry));
    return done(store.deleteKey(entry.hive, path), QStringLiteral("removing"));
}

} // namespace vorn::setup
