#pragma once
// The registry side of the install journal. Before the install run changes the
// registry store, the state of every key and value the change touches is journalled:
// a key, whether the store held it; a value, its data or its absence. A rollback puts
// that state back, so that a run killed after it changed the registry leaves the store
// as it was once the next run has finished the rollback.

#include "install_log.h"
#include "journal_file.h"
#include "registry_snapshot.h"

#include "platform/registry.h"

#include <QList>
#include <QString>
#include <optional>

namespace vorn::setup {

// The journal entries for the state, before `change`, of what it touches: for a key
// it makes or a value it sets, each key on the way that the store does not hold yet;
// for a value it sets or deletes, the value; for a key it deletes, that key and every
// key and value below it.
QList<JournalEntry> registryStateBefore(const platform::RegistryStore &store,
                                        const platform::RegistryChange &change);

// Whether two registry entries note the same key, or the same value.
bool sameRegistryItem(const JournalEntry &a, const JournalEntry &b);

// The fields of a registry entry's journal line after its tag, and back (nullopt for
// fields not in that form).
QList<QString> registryEntryFields(const JournalEntry &entry);
std::optional<JournalEntry> registryEntryFrom(JournalEntry::Type type,
                                              const QList<QString> &fields);

// The state before the run, and the state now, of exactly the keys and values the
// journal noted: their difference is what the run itself changed in the registry,
// whatever other programs changed in the store meanwhile.
std::pair<RegistrySnapshot, RegistrySnapshot>
journalledRegistryStates(const QList<JournalEntry> &entries, const platform::RegistryStore &store);

// Puts back the state that one registry entry noted; empty, or what could not be done.
QString undoRegistryEntry(platform::RegistryStore &store, const JournalEntry &entry,
                          const InstallLog &log);

} // namespace vorn::setup
