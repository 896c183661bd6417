#include "sandbox_state.h"

#include "tree_snapshot.h"

#include "database_step.h"
#include "file_digest.h"
#include "install_log.h"
#include "install_record.h"
#include "qt_text.h"

#include "platform/registry.h"
#include "platform/system_folders.h"

#include <sqlcipher/sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vorn::sweep {
namespace {

using setup::qs;
using setup::u16;

// The file the run lock is taken on, in the state folder: it stays after every run and
// holds the last run's process number.
const QString kRunLockFile = QStringLiteral("setup.lock");
// The sample module writes this trace beside itself when it is registered: its path
// and the time of day.
const QString kRegistrationTrace = QStringLiteral("vornprobe.registered");
// Uninstall-entry value holding the day of the installation.
const QString kInstallDateValue = QStringLiteral("InstallDate");
const QString kMaskedDay = QStringLiteral("(day)");

bool isDatabase(const QString &path) {
    // The installer's database rule picks files by this extension.
    return path.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive);
}

QString sha256(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Copies an SQLite file with its rollback journal or write-ahead log into `scratch`, so
// that opening the copy cannot change the sandbox; returns the copy's path.
QString copyAside(const QString &path, const QString &scratch) {
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    const QString copy = scratch + QFileInfo(path).fileName();
    for (const char *suffix : {"", "-journal", "-wal"})
        QFile::copy(path + QLatin1String(suffix), copy + QLatin1String(suffix));
    return copy;
}

QString columnText(sqlite3_stmt *stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return QStringLiteral("null");
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_column_double(stmt, column), 'g', 17);
    case SQLITE_TEXT:
        return u'"' +
               QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                 sqlite3_column_bytes(stmt, column)) +
               u'"';
    default:
        return QString::fromLatin1(
            QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                       sqlite3_column_bytes(stmt, column))
                .toHex());
    }
}

// The rows of a query's result; *ok turns false when the database cannot be read.
QList<QStringList> queryRows(sqlite3 *db, const QString &sql, bool *ok) {
    QList<QStringList> rows;
    if (!*ok) return rows;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        *ok = false;
        return rows;
    }
    int status;
    while ((status = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        for (int column = 0; column < sqlite3_column_count(stmt); ++column)
            row << columnText(stmt, column);
        rows << row;
    }
    if (status != SQLITE_DONE) *ok = false;
    sqlite3_finalize(stmt);
    return rows;
}

// The logical content of a testing-record database: its schema and the rows of every
// table, or the reason it cannot be read.
QString databaseContent(const QString &path, const QString &scratch) {
    const QString copy = copyAside(path, scratch);
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(copy.toUtf8().constData(), &db) == SQLITE_OK;
    if (ok) {
        const QByteArray key = QString::fromUtf16(setup::kDatabasePassword).toUtf8();
        ok = sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK;
    }
    QList<QStringList> content = queryRows(
        db, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"), &ok);
    for (const QStringList &table : queryRows(
             db,
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
             &ok))
        content << queryRows(db, QStringLiteral("SELECT * FROM %1").arg(table.value(0)), &ok);
    const QString error = ok ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    QDir(scratch).removeRecursively();
    if (!ok) return QStringLiteral("unreadable database (%1)").arg(error);
    QByteArray text;
    for (const QStringList &row : content)
        text += row.join(u'|').toUtf8() + '\n';
    return QStringLiteral("database ") + sha256(text);
}

// The install record's text with what two clean runs write differently masked: the
// day, and the digests of databases that still match the file (compaction makes new
// bytes every time). A record the reader refuses is taken by its bytes.
QString recordContent(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unreadable record");
    const QByteArray bytes = file.readAll();
    std::optional<setup::InstallRecord> record = setup::parseRecord(bytes, nullptr);
    if (!record) return QStringLiteral("record the reader refuses, ") + sha256(bytes);
    record->date = kMaskedDay;
    for (setup::OwnedFile &owned : record->files)
        if (isDatabase(owned.path) && setup::matchesDigest(owned.path, owned.digest))
            owned.digest.sha256 = "(as on disk)";
    const platform::RegValue maskedDay = platform::RegValue::string(u16(kMaskedDay));
    for (setup::ValueChange &change : record->values) {
        if (change.name.compare(kInstallDateValue, Qt::CaseInsensitive) != 0) continue;
        if (change.now) change.now = maskedDay;
        if (change.previous) change.previous = maskedDay;
    }
    return QStringLiteral("record ") + sha256(setup::recordText(*record));
}

// The registration trace with its times masked.
QString registrationTraceContent(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unreadable trace");
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QRegularExpression(QStringLiteral(" at \\d+\n")), QStringLiteral(" at (time)\n"));
    return QStringLiteral("trace ") + sha256(text.toUtf8());
}

// A readable text for registry data: strings as text, everything else as hex.
QString registryData(const platform::RegValue &value) {
    if (const auto text = value.text()) return u'"' + QString::fromStdU16String(*text) + u'"';
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(value.data.data()), qsizetype(value.data.size()))
            .toHex());
}

void addRegistryEntries(const SandboxLayout &layout, const QString &storeFile,
                        SandboxState &state) {
    if (!QFileInfo::exists(storeFile)) return;
    const QString copy = copyAside(storeFile, layout.scratch);
    std::string error;
    const auto store =
        platform::RegistryStore::open(u16(copy), platform::SystemFolders::fromProcess(), &error);
    if (!store) {
        state.insert(QStringLiteral("[registry]"),
                     QStringLiteral("unreadable store (%1)").arg(QString::fromStdString(error)));
        QDir(layout.scratch).removeRecursively();
        return;
    }
    const setup::RegistrySnapshot snapshot = setup::takeRegistrySnapshot(*store);
    for (const setup::RegistrySnapshot::Key &key : snapshot.keys) {
        const QString keyName =
            QStringLiteral("[registry] ") + qs(platform::hiveName(key.hive)) + u' ' + key.path;
        state.insert(keyName, QStringLiteral("key"));
        for (const auto &[name, value] : key.values) {
            const bool day = name.compare(kInstallDateValue, Qt::CaseInsensitive) == 0;
            state.insert(keyName + QStringLiteral(" : ") + name,
                         QStringLiteral("type %1 ").arg(value.type) +
                             (day ? kMaskedDay : registryData(value)));
        }
    }
    QDir(layout.scratch).removeRecursively();
}

} // namespace

SandboxState takeSandboxState(const SandboxLayout &layout) {
    const QString state = layout.stateFolder.mid(layout.root.size());
    QStringList skip{state + kRunLockFile};
    for (const QString &log : setup::InstallLog(layout.stateFolder, QString()).files())
        skip << log.mid(layout.root.size());
    SandboxState entries = setup::test::treeSnapshot(layout.root, skip);
    // The state folder and the folders above it hold the log and the lock of every
    // run, failed ones too, and stay once made: they are no part of the product.
    for (QString folder = state; folder.size() > 1;
         folder = folder.left(folder.lastIndexOf(u'/', -2) + 1)) {
        entries.remove(folder);
        entries.remove(folder.chopped(1));
        if (!folder.contains(u'/')) break;
    }

    const QString storeFile = qs(platform::SystemFolders::fromProcess().registryFile());
    const QString recordFile = setup::recordPathIn(layout.installFolder);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QString path = layout.root + it.key();
        const QString mode = it.value().section(u' ', 0, 0);
        if (!QFileInfo(path).isFile() || QFileInfo(path).isSymLink()) continue;
        if (path == recordFile)
            it.value() = mode + u' ' + recordContent(path);
        else if (isDatabase(path))
            it.value() = mode + u' ' + databaseContent(path, layout.scratch);
        else if (QFileInfo(path).fileName() == kRegistrationTrace)
            it.value() = mode + u' ' + registrationTraceContent(path);
    }
    // The store file is made by the first run that opens it, and a write-ahead log
    // beside it is part of it until the next checkpoint; what counts is the content,
    // which follows as registry entries.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        entries.remove(storeFile.mid(layout.root.size()) + QLatin1String(suffix));
    addRegistryEntries(layout, storeFile, entries);
    return entries;
}

QStringList stateDifferences(const SandboxState &now, const SandboxState &reference) {
    // Digests are shortened: the path and the kind of change are what a reader needs.
    const auto shown = [](QString what) {
        static const QRegularExpression digest(QStringLiteral("([0-9a-f]{12})[0-9a-f]{52}"));
        return what.replace(digest, QStringLiteral("\\1…"));
    };
    QStringList lines;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (!reference.contains(it.key()))
            lines << QStringLiteral("+ %1 (%2)").arg(it.key(), shown(it.value()));
        else if (reference.value(it.key()) != it.value())
            lines << QStringLiteral("~ %1: %2 -> %3")
                         .arg(it.key(), shown(reference.value(it.key())), shown(it.value()));
    }
    for (auto it = reference.cbegin(); it != reference.cend(); ++it)
        if (!now.contains(it.key()))
            lines << QStringLiteral("- %1 (%2)").arg(it.key(), shown(it.value()));
    return lines;
}

} // namespace vorn::sweep
