/*
 * Turns an InstallRecord into its line-based text and back, and stores it on disk. recordText()
 * writes the magic header, then the fixed fields, then one line per list item. parseRecord()
 * checks the header, skips blank and '#' lines, and hands each other line, split into fields, to
 * readEntry(), which refuses anything it does not know. writeRecord() goes through QSaveFile so
 * the record is replaced whole, and readRecord() reads a size-limited regular file before parsing.
 */
#include "install_record.h"

#include "error_text.h"
#include "record_fields.h"

#include <QSaveFile>
#include <cerrno>
#include <sys/stat.h>

namespace vorn::setup {
namespace {

using platform::Hive;
using platform::RegValue;

// The size limit readRecord() passes on: 64 × 1024 × 1024 = 67108864 bytes.
constexpr qint64 kLargestRecord = 64 * 1024 * 1024;
const QByteArray kMagic = QByteArrayLiteral("vorn-install-record");

// A single table serves both directions: kindFromName() when reading and kindName() when writing.
const std::pair<OwnedKind, const char *> kKinds[] = {
    {OwnedKind::File, "file"},
    {OwnedKind::Font, "font"},
    {OwnedKind::Launcher, "launcher"},
    {OwnedKind::Module, "module"},
};

std::optional<OwnedKind> kindFromName(const QString &name) {
    for (const auto &[kind, text] : kKinds)
        if (name == QLatin1String(text)) return kind;
    return std::nullopt;
}

// Reads one entry into the record; false when the line is not understood.
bool readEntry(const QList<QString> &f, InstallRecord &r) {
    // value(0) gives an empty tag for a line with no fields instead of reading out of range.
    const QString &tag = f.value(0);
    // The field count selects the entry as much as the tag does: "value" with 6 fields has no
    // previous data and with 8 it has some, and any other count is refused.
    const qsizetype n = f.size();
    if (n == 2 && tag == QLatin1String("product"))
        r.product = f[1];
    else if (n == 2 && tag == QLatin1String("name"))
        r.name = f[1];
    else if (n == 2 && tag == QLatin1String("location"))
        r.location = f[1];
    else if (n == 2 && tag == QLatin1String("date"))
        r.date = f[1];
    else if (n == 2 && tag == QLatin1String("folder"))
        r.folders << f[1];
    else if (n == 2 && tag == QLatin1String("version")) {
        bool ok = false;
        r.version = f[1].toUInt(&ok);
        return ok;
    } else if (n == 4 && kindFromName(tag)) {
        bool ok = false;
        // Fields are size, digest and path. ok checks only the size, and the digest is checked on
        // the next line.
        const OwnedFile file{*kindFromName(tag), f[3], {f[1].toLongLong(&ok), f[2].toLatin1()}};
        // A SHA-256 digest in hex is 64 characters, so any other length is refused.
        if (!ok || file.digest.sha256.size() != 64) return false;
        r.files << file;
    } else if (n == 3 && tag == QLatin1String("replaced")) {
        r.replaced << ReplacedFile{f[1], f[2]};
    } else if (n == 3 && tag == QLatin1String("database")) {
        r.databases << DatabaseNote{f[1], f[2]};
    } else if (n == 3 && tag == QLatin1String("key")) {
        const auto hive = hiveFromText(f[1]);
        if (!hive) return false;
        r.keys << CreatedKey{*hive, f[2]};
    } else if (n == 3 && tag == QLatin1String("removed-key")) {
        const auto hive = hiveFromText(f[1]);
        if (!hive) return false;
        r.removedKeys << CreatedKey{*hive, f[2]};
    } else if (n == 6 && tag == QLatin1String("removed-value")) {
        const auto hive = hiveFromText(f[1]);
        const auto previous = valueFrom(f[4], f[5]);
        if (!hive || !previous) return false;
        r.values << ValueChange{*hive, f[2], f[3], std::nullopt, previous};
    } else if ((n == 6 || n == 8) && tag == QLatin1String("value")) {
        const auto hive = hiveFromText(f[1]);
        const auto now = valueFrom(f[4], f[5]);
        // Previous data is parsed only for the 8-field form.
        const auto previous = n == 8 ? valueFrom(f[6], f[7]) : std::nullopt;
        if (!hive || !now || (n == 8 && !previous)) return false;
        r.values << ValueChange{*hive, f[2], f[3], *now, previous};
    } else {
        return false;
    }
    return true;
}

} // namespace

const OwnedFile *InstallRecord::file(const QString &path) const {
    return fileIndex_.find(files, path);
}

const ReplacedFile *InstallRecord::replacedFile(const QString &path) const {
    return replacedIndex_.find(replaced, path);
}

std::size_t InstallRecord::pathProbes() const {
    return fileIndex_.probes() + replacedIndex_.probes();
}

QString uninstallFolderIn(const QString &location) {
    // For "/opt/x/" this gives "/opt/x/uninstall/", and recordPathIn() gives
    // "/opt/x/uninstall/record.txt"; location must end with '/'.
    return location + QStringLiteral("uninstall/");
}

QString recordPathIn(const QString &location) {
    return uninstallFolderIn(location) + QStringLiteral("record.txt");
}

QString kindName(OwnedKind kind) {
    for (const auto &[k, text] : kKinds)
        if (k == kind) return QLatin1String(text);
    return {};
}

QByteArray recordText(const InstallRecord &r) {
    // The first line must match exactly what parseRecord() checks, including the version 1.
    QByteArray text = kMagic + " 1\n# what this installation put on the system; read by setup "
                               "--uninstall\n";
    const auto line = [&text](const QList<QString> &fields) { text += joinFields(fields) + '\n'; };
    line({"product", r.product});
    line({"name", r.name});
    line({"version", QString::number(r.version)});
    line({"location", r.location});
    line({"date", r.date});
    for (const QString &folder : r.folders)
        line({"folder", folder});
    for (const OwnedFile &file : r.files)
        line({kindName(file.kind), QString::number(file.digest.size),
              QString::fromLatin1(file.digest.sha256), file.path});
    for (const ReplacedFile &replaced : r.replaced)
        line({"replaced", replaced.path, replaced.keptAt});
    for (const DatabaseNote &database : r.databases)
        line({"database", database.state, database.path});
    for (const CreatedKey &key : r.keys)
        line({"key", hiveText(key.hive), key.key});
    for (const CreatedKey &key : r.removedKeys)
        line({"removed-key", hiveText(key.hive), key.key});
    for (const ValueChange &value : r.values) {
        // A value that neither was nor is there is no change.
        if (!value.now && !value.previous) continue;
        QList<QString> fields{value.now ? "value" : "removed-value", hiveText(value.hive),
                              value.key, value.name};
        // Current data comes before previous data, matching readEntry's fields 4–5 and 6–7.
        if (value.now) fields << valueFields(*value.now);
        if (value.previous) fields << valueFields(*value.previous);
        line(fields);
    }
    return text;
}

std::optional<InstallRecord> parseRecord(const QByteArray &text, QString *error) {
    // A trailing newline leaves an empty last element, which the empty-line check below skips.
    const QList<QByteArray> lines = text.split('\n');
    if (lines.value(0) != kMagic + " 1") {
        if (error) *error = QStringLiteral("not an install record of a known format");
        return std::nullopt;
    }
    InstallRecord record;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty() || lines[i].startsWith('#')) continue;
        if (!readEntry(splitFields(lines[i]), record)) {
            // i + 1 gives 1-based line numbers counting the header line as 1.
            if (error) *error = QStringLiteral("line %1 is not understood").arg(i + 1);
            return std::nullopt;
        }
    }
    // The uninstaller acts inside location, so a relative path or one without a trailing '/' is
    // refused.
    if (record.location.isEmpty() || !record.location.startsWith(u'/') ||
        !record.location.endsWith(u'/')) {
        if (error) *error = QStringLiteral("the record names no installation folder");
        return std::nullopt;
    }
    return record;
}

bool writeRecord(const InstallRecord &record, const QString &path, QString *error) {
    // QSaveFile writes to a temporary file and replaces the path only on commit().
    QSaveFile file(path);
    const QByteArray text = recordText(record);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    // A full disk cuts the buffered write short, and the commit would not notice: it
    // would put a torn record in place of a whole one.
    if (file.write(text) != text.size() || !file.flush()) {
        if (error) *error = QStringLiteral("the disk took only part of it");
        // Discards the temporary file, so the previous record stays as it was.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    // The file is made private and given its mode on the way; a failure there passes
    // unseen, so the mode is set once more, and checked.
    if (::chmod(path.toUtf8().constData(), 0644) != 0) {
        if (error) *error = errorText(errno);
        return false;
    }
    return true;
}

std::optional<InstallRecord> readRecord(const QString &path, QString *error) {
    const std::optional<QByteArray> bytes = readRegularFile(path, kLargestRecord);
    if (!bytes) {
        if (error) *error = QStringLiteral("%1 is missing or not a plain file").arg(path);
        return std::nullopt;
    }
    QString why;
    // The reason is kept local so that the path can be put in front of it.
    std::optional<InstallRecord> record = parseRecord(*bytes, &why);
    if (!record && error) *error = QStringLiteral("%1: %2").arg(path, why);
    return record;
}

} // namespace vorn::setup
