#pragma once
// What the install run changes in the registry, found by comparing the store before
// and after the steps that write to it (module registration, the registry script,
// the product key, the uninstall entry): the keys that appeared or went, and the values
// that appeared, changed or went, with their previous data.

#include "install_record.h"

#include "platform/registry.h"

#include <QMap>
#include <QString>

namespace vorn::setup {

struct RegistrySnapshot {
    struct Key {
        platform::Hive hive;
        QString path;                                                 // as stored
        QMap<QString, std::pair<QString, platform::RegValue>> values; // folded name -> value
    };
    QMap<QString, Key> keys; // "hive:folded path" -> key
};

RegistrySnapshot takeRegistrySnapshot(const platform::RegistryStore &store);
// The key at `path` (one without extra backslashes) with everything below it; empty
// when the store does not hold it.
RegistrySnapshot takeKeySnapshot(const platform::RegistryStore &store, platform::Hive hive,
                                 const QString &path);
// Whether the store holds the key itself (a key that is only answered from the system
// folders is not held).
bool keyIsStored(const platform::RegistryStore &store, platform::Hive hive, const QString &path);

// Adds to `record` the keys created or deleted and the values set or deleted between
// `before` and `after`. Keys and values the record already holds keep their entries (an
// upgrade keeps the state from before the first installation).
void recordRegistryChanges(const RegistrySnapshot &before, const RegistrySnapshot &after,
                           InstallRecord &record);

} // namespace vorn::setup
