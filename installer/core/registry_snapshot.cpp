#include "registry_snapshot.h"

#include "qt_text.h"

namespace vorn::setup {
namespace {

using platform::Hive;

QString keyId(Hive hive, const QString &path) {
    return QString::number(int(hive)) + u':' + path.toCaseFolded();
}

void walk(const platform::RegistryStore &store, Hive hive, const QString &path,
          RegistrySnapshot &snapshot) {
    if (!path.isEmpty()) {
        RegistrySnapshot::Key key{hive, path, {}};
        for (const auto &[name, value] : store.values(hive, u16(path)))
            key.values.insert(qs(name).toCaseFolded(), {qs(name), value});
        snapshot.keys.insert(keyId(hive, path), key);
    }
    for (const std::u16string &child : store.subKeys(hive, u16(path)))
        walk(store, hive, path.isEmpty() ? qs(child) : path + u'\\' + qs(child), snapshot);
}

bool sameValueName(const ValueChange &change, Hive hive, const QString &key, const QString &name) {
    return change.hive == hive && change.key.compare(key, Qt::CaseInsensitive) == 0 &&
           change.name.compare(name, Qt::CaseInsensitive) == 0;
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
    const qsizetype cut = path.lastIndexOf(u'\\');
    const QString name = path.mid(cut + 1);
    const auto siblings = store.subKeys(hive, u16(cut < 0 ? QString() : path.left(cut)));
    return !name.isEmpty() && std::any_of(siblings.cbegin(), siblings.cend(), [&](auto &sibling) {
        return qs(sibling).compare(name, Qt::CaseInsensitive) == 0;
    });
}

void recordRegistryChanges(const RegistrySnapshot &before, const RegistrySnapshot &after,
                           InstallRecord &record) {
    for (auto it = after.keys.cbegin(); it != after.keys.cend(); ++it) {
        const RegistrySnapshot::Key &key = it.value();
        const auto old = before.keys.constFind(it.key());
        const CreatedKey created{key.hive, key.path};
        const bool known = std::any_of(record.keys.cbegin(), record.keys.cend(), [&](auto &k) {
            return k.hive == key.hive && k.key.compare(key.path, Qt::CaseInsensitive) == 0;
        });
        if (old == before.keys.cend() && !known) record.keys << created;
        for (auto v = key.values.cbegin(); v != key.values.cend(); ++v) {
            std::optional<platform::RegValue> previous;
            if (old != before.keys.cend()) {
                const auto was = old->values.constFind(v.key());
                if (was != old->values.cend()) {
                    if (was->second == v->second) continue; // unchanged
                    previous = was->second;
                }
            }
            auto entry = std::find_if(record.values.begin(), record.values.end(), [&](auto &c) {
                return sameValueName(c, key.hive, key.path, v->first);
            });
            if (entry != record.values.end())
                entry->now = v->second; // the first installation's previous value stays
            else
                record.values << ValueChange{key.hive, key.path, v->first, v->second, previous};
        }
    }
}

} // namespace vorn::setup
