#pragma once
// The install record: what one installation put on the system and what it changed,
// kept in the installation folder so that the uninstaller removes exactly that.
//
// File format (UTF-8 text, one entry per line, fields as in record_fields.h):
//
//   vorn-install-record 1                       first line, format version
//   product FOLDER                              the folder value of setup.ini
//   name NAME                                   product name
//   version N                                   Version of setup.ini
//   location PATH                               installation folder, ends with '/'
//   date YYYYMMDD                               day of the installation
//   folder PATH                                 a folder the installation created
//   file|font|launcher|module SIZE SHA256 PATH  a file it wrote, as written
//   replaced PATH KEPT                          PATH existed before; its old content is at KEPT
//   database new|kept|replaced PATH             what became of a testing-record database
//   key HIVE KEY                                a registry key it created (HKLM, HKCU)
//   value HIVE KEY NAME TYPE HEX [TYPE HEX]     a value it set: now, and before (if any)
//   removed-key HIVE KEY                        a registry key it deleted
//   removed-value HIVE KEY NAME TYPE HEX        a value it deleted, with its data before
//
// Lines starting with '#' are comments. Unknown entries make the record unreadable,
// so that an uninstaller never acts on half of a record it does not understand.

#include "file_digest.h"
#include "path_index.h"

#include "platform/registry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vorn::setup {

enum class OwnedKind { File, Font, Launcher, Module };

struct OwnedFile {
    OwnedKind kind = OwnedKind::File;
    QString path;
    FileDigest digest;
};

struct ReplacedFile {
    QString path;
    QString keptAt; // where the previous content was kept
};

struct DatabaseNote {
    QString state; // "new", "kept" or "replaced"
    QString path;
};

struct CreatedKey {
    platform::Hive hive = platform::Hive::LocalMachine;
    QString key;
    bool operator==(const CreatedKey &) const = default;
};

struct ValueChange {
    platform::Hive hive = platform::Hive::LocalMachine;
    QString key;
    QString name;
    std::optional<platform::RegValue> now;      // nullopt: the installation deleted it
    std::optional<platform::RegValue> previous; // nullopt: the value did not exist
};

struct InstallRecord {
    QString product;
    QString name;
    uint32_t version = 0;
    QString location;
    QString date;
    QStringList folders;
    QList<OwnedFile> files;
    QList<ReplacedFile> replaced;
    QList<DatabaseNote> databases;
    QList<CreatedKey> keys;
    QList<CreatedKey> removedKeys; // keys that existed before and were deleted
    QList<ValueChange> values;

    // The owned file at `path`, if the record has one (the first, should it name
    // the path twice).
    const OwnedFile *file(const QString &path) const;
    // The replaced file at `path`, likewise.
    const ReplacedFile *replacedFile(const QString &path) const;
    // Stored paths that file() and replacedFile() compared with a wanted one so far:
    // the tests that hold a lookup to constant work read it.
    std::size_t pathProbes() const;

private:
    // files and replaced by path; they follow the lists as these grow.
    PathIndex<OwnedFile> fileIndex_;
    PathIndex<ReplacedFile> replacedIndex_;
};

// The record's place inside an installation folder (ending with '/'), and the
// folder beside it that holds the uninstaller.
QString uninstallFolderIn(const QString &location);
QString recordPathIn(const QString &location);

QString kindName(OwnedKind kind);

QByteArray recordText(const InstallRecord &record);
std::optional<InstallRecord> parseRecord(const QByteArray &text, QString *error);

// Writes the record beside its place and moves it there, so that a crash leaves the
// old record or the new one, never a part.
bool writeRecord(const InstallRecord &record, const QString &path, QString *error);
// Reads a record; a symbolic link or anything but a regular file is refused.
std::optional<InstallRecord> readRecord(const QString &path, QString *error);

} // namespace vorn::setup
