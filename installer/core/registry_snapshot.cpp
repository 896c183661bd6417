/*
 * Reads the store into RegistrySnapshot maps, either both hives from their roots or one key's
 * subtree, and folds the difference between a before and an after snapshot into the install
 * record. Keys and value names are matched with their case folded, so spellings that differ only
 * in case are one item. Merging with entries the record already holds lets an upgrade keep the
 * data from before the first installation.
 */
#include "registry_snapshot.h"

#include "qt_text.h"

namespace vorn::setup {
namespace {

using platform::Hive;

QString keyId(Hive hive, const QString &path) {
    // Hive number, colon, case-folded path; the map key is folded while Key.path keeps the stored
    // spelling.
    return QString::number(int(hive)) + u':' + path.toCaseFolded();
}

void walk(const platform::RegistryStore &store, Hive hive, const QString &path,
          RegistrySnapshot &snapshot) {
    // An empty path is the hive root: it is not recorded as a key of its own, but its subkeys are
    // walked depth first.
    if (!path.isEmpty()) {
        RegistrySnapshot::Key key{hive, path, {}};
        for (const auto &[name, value] : store.values(hive, u16(path)))
            key.values.insert(qs(name).toCaseFolded(), {qs(name), value});
        snapshot.keys.insert(keyId(hive, path), key);
    }
    for (const std::u16string &child : store.subKeys(hive, u16(path)))
        walk(store, hive, path.isEmpty() ? qs(child) : path + u'\\' + qs(child), snapshot);
}

bool sameKey(const CreatedKey &a, const CreatedKey &b) {
    return a.hive == b.hive && a.key.compare(b.key, Qt::CaseInsensitive) == 0;
}

bool containsKey(const QList<CreatedKey> &keys, const CreatedKey &key) {
    return std::any_of(keys.cbegin(), keys.cend(), [&](auto &k) { return sameKey(k, key); });
}

// Adds a changed value to the record. A value the record holds already keeps its data
// from before the first installation, and goes when that installation made it and this
// one deleted it again.
void noteValue(InstallRecord &record, const ValueChange &change) {
    const auto entry = std::find_if(record.values.begin(), record.values.end(), [&](auto &c) {
        return c.hive == change.hive && c.key.compare(change.key, Qt::CaseInsensitive) == 0 &&
               c.name.compare(change.name, Qt::CaseInsensitive) == 0;
    });
    // A new value is added; one deleted now whose record entry has no previous data was made by an
    // installation and is dropped; otherwise only the current data changes, so the earliest
    // previous data stays.
    if (entry == record.values.end())
        record.values << change;
    else if (!change.now && !entry->previous)
        record.values.erase(entry);
    else
        entry->now = change.now;
}

} // namespace

RegistrySnapshot takeRegistrySnapshot(const platform::RegistryStore &store) {
    RegistrySnapshot snapshot;
    for (Hive hive : {Hive::LocalMachine, Hive::CurrentUser})
        walk(store, hive, QString(), snapshot);
    return snapshot;
}

RegistrySnapshot takeKeySnapshot(const platform::RegistryStore &store, Hive hive,
                                 const QString &path) {
    RegistrySnapshot snapshot;
    if (keyIsStored(store, hive, path)) walk(store, hive, path, snapshot);
    return snapshot;
}

bool keyIsStored(const platform::RegistryStore &store, Hive hive, const QString &path) {
    // The last segment is looked up among the parent's subkeys: "A\B" is sought as "B" below "A",
    // and "A" below the root; a path ending in a backslash has an empty name and is never found.
    const qsizetype cut = path.lastIndexOf(u'\\');
    const QString name = path.mid(cut + 1);
    const auto siblings = store.subKeys(hive, u16(cut < 0 ? QString() : path.left(cut)));
    return !name.isEmpty() && std::any_of(siblings.cbegin(), siblings.cend(), [&](auto &sibling) {
        return qs(sibling).compare(name, Qt::CaseInsensitive) == 0;
    });
}

void recordRegistryChanges(const RegistrySnapshot &before, const RegistrySnapshot &after,
                           InstallRecord &record) {
    // Keys that appeared, and values that appeared or changed.
    for (auto it = after.keys.cbegin(); it != after.keys.cend(); ++it) {
        const RegistrySnapshot::Key &key = it.value();
        const auto old = before.keys.constFind(it.key());
        if (old == before.keys.cend()) {
            const CreatedKey created{key.hive, key.path};
            // A key an earlier installation deleted is back as it was before that one.
            if (!record.removedKeys.removeIf([&](auto &k) { return sameKey(k, created); }) &&
                !containsKey(record.keys, created))
                record.keys << created;
        }
        for (auto v = key.values.cbegin(); v != key.values.cend(); ++v) {
            std::optional<platform::RegValue> previous;
            if (old != before.keys.cend()) {
                const auto was = old->values.constFind(v.key());
                if (was != old->values.cend()) {
                    // Values whose data did not change are skipped; previous stays nullopt when
                    // the key or the value is new.
                    if (was->second == v->second) continue; // unchanged
                    previous = was->second;
                }
            }
            noteValue(record, {key.hive, key.path, v->first, v->second, previous});
        }
    }
    // Keys and values that went.
    for (auto it = before.keys.cbegin(); it != before.keys.cend(); ++it) {
        const RegistrySnapshot::Key &key = it.value();
        const auto now = after.keys.constFind(it.key());
        const CreatedKey removed{key.hive, key.path};
        // A key that went is noted as removed only when the record lists it neither as created nor
        // as removed already.
        if (now == after.keys.cend() && !containsKey(record.keys, removed) &&
            !containsKey(record.removedKeys, removed))
            record.removedKeys << removed;
        // Each value of a key that went, or that went from a key that stayed, is noted with no
        // current data and its old data as previous.
        for (auto v = key.values.cbegin(); v != key.values.cend(); ++v)
            if (now == after.keys.cend() || !now->values.contains(v.key()))
                noteValue(record, {key.hive, key.path, v->first, std::nullopt, v->second});
    }
}

} // namespace vorn::setup
