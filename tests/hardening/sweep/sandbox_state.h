#pragma once
// A picture of a whole sandbox after a run of setup: every entry below its root and the
// keys and values of the registry store, made so that two pictures are equal exactly
// when two runs left the same system behind.
//
// An entry maps a path relative to the root (or "[registry] HIVE KEY" and "[registry]
// HIVE KEY : NAME" for the store) to what is there: kind and permission bits, and
//   - a regular file: the SHA-256 of its bytes;
//   - a link: its target;
//   - a testing-record database (*.mdb): the SHA-256 of its logical content, schema and
//     rows, read with the product's password; every compaction encrypts the file afresh
//     with a new salt, so the bytes of two clean runs never agree;
//   - the install record: its text as the record's own writer gives it, with the day
//     masked and the digests of those databases masked while they match the file;
//   - the registry store's file: kind and bits only. Its content is the "[registry]"
//     entries, read from a copy of the file and its rollback journal, so that a killed
//     writer's half transaction is undone as the next reader of the store would see it.
// What differs between two clean runs is left out or masked: install.log and setup.lock
// in the state folder (times, process numbers), the install date (in the record and in
// the uninstall entry's InstallDate), and the time in the sample module's registration
// trace.

#include <QMap>
#include <QString>
#include <QStringList>

namespace vorn::sweep {

using SandboxState = QMap<QString, QString>;

struct SandboxLayout {
    QString root;          // the sandbox, ending with '/'
    QString stateFolder;   // the platform state folder inside it, ending with '/'
    QString installFolder; // where the scenarios install, ending with '/'
    QString scratch;       // a folder outside the sandbox for copies of the stores
};

SandboxState takeSandboxState(const SandboxLayout &layout);

// The entries that differ, one readable line each: "+ PATH (WHAT)" only now,
// "- PATH (WHAT)" only in the reference, "~ PATH: WAS -> NOW". Empty when equal.
QStringList stateDifferences(const SandboxState &now, const SandboxState &reference);

} // namespace vorn::sweep
