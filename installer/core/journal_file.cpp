/*
 * Reads and writes the line-based journal. Each line is split into fields and its first field is
 * matched against a tag table: kTypes for entries and kOperations for the header's operation. The
 * writers use the same tables in reverse, so written lines parse back. headerOf checks the first
 * line's magic, version, run identity and location, while entryOf checks the field count and
 * contents of each later line and hands registry entries to registryEntryFrom. readJournal checks
 * the file's type, owner and mode before parsing, and it refuses the whole journal on any damaged
 * line except the last.
 */
#include "journal_file.h"

#include "record_fields.h"
#include "registry_journal.h"

#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::setup {
namespace {

using Type = JournalEntry::Type;

// The limit passed to readRegularFile. When that read yields nothing, readJournal refuses the
// journal as unreadable.
constexpr qint64 kLargestJournal = 256 * 1024 * 1024;
const QByteArray kMagic = QByteArrayLiteral("vorn-journal");
const QString kVersion = QStringLiteral("2");

// Each tag maps to exactly one type. entryOf and journalLine both search this table, so a type
// without a row here can be neither written nor read.
const std::pair<Type, const char *> kTypes[] = {
    {Type::KeepFolder, "keep-folder"},
    {Type::ScratchFolder, "scratch-folder"},
    {Type::Folder, "folder"},
    {Type::Created, "create"},
    {Type::Replaced, "replace"},
    {Type::Kept, "kept"},
    {Type::Wrote, "wrote"},
    {Type::Unregistered, "unregister"},
    {Type::RegistryKey, "registry-key"},
    {Type::RegistryValue, "registry-value"},
    {Type::Spare, "spare"},
    {Type::Commit, "commit"},
};

const std::pair<JournalOperation, const char *> kOperations[] = {
    {JournalOperation::Install, "install"},
    {JournalOperation::Uninstall, "uninstall"},
    {JournalOperation::UninstallWithData, "uninstall-data"},
};

bool isRegistryEntry(Type type) {
    return type == Type::RegistryKey || type == Type::RegistryValue;
}

std::optional<OwnedKind> kindFrom(const QString &text) {
    for (OwnedKind kind : {OwnedKind::File, OwnedKind::Font, OwnedKind::Launcher, OwnedKind::Module})
        if (kindName(kind) == text) return kind;
    return std::nullopt;
}

std::optional<FileDigest> digestFrom(const QString &size, const QString &sha) {
    bool ok = false;
    const qint64 bytes = size.toLongLong(&ok);
    // The size must be a non-negative number and the digest exactly 64 lower-case hex digits. For
    // example, a size of "-1" or an upper-case digest is rejected.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!ok || bytes < 0 || !hex.match(sha).hasMatch()) return std::nullopt;
    return FileDigest{bytes, sha.toLatin1()};
}

std::optional<JournalEntry> entryOf(const QList<QString> &f) {
    JournalEntry e;
    bool known = false;
    // The loop visits every row without stopping early. The tags are distinct, so at most one of
    // them matches.
    for (const auto &[type, tag] : kTypes)
        if (f.value(0) == QLatin1String(tag)) {
            e.type = type;
            known = true;
        }
    if (!known) return std::nullopt;
    if (isRegistryEntry(e.type)) return registryEntryFrom(e.type, f.mid(1));
    switch (e.type) {
    case Type::Commit:
        return f.size() == 1 ? std::optional(e) : std::nullopt;
    case Type::Created:
    case Type::Replaced: {
        // create has three fields (tag, kind, path); replace adds the kept path, making four.
        if (f.size() != (e.type == Type::Replaced ? 4 : 3)) return std::nullopt;
        const std::optional<OwnedKind> kind = kindFrom(f[1]);
        if (!kind) return std::nullopt;
        e.kind = *kind;
        e.path = f[2];
        if (e.type == Type::Replaced) e.kept = f[3];
        return e;
    }
    case Type::Kept:
    case Type::Wrote:
        if (f.size() != 4) return std::nullopt;
        e.path = f[1];
        // A bad size or digest drops the whole entry, not just its digest.
        e.digest = digestFrom(f[2], f[3]);
        return e.digest ? std::optional(e) : std::nullopt;
    default:
        // This covers keep-folder, scratch-folder, folder, unregister and spare, each of which is
        // a tag followed by one path. An unregister entry is always given the module kind.
        if (f.size() != 2) return std::nullopt;
        e.path = f[1];
        if (e.type == Type::Unregistered) e.kind = OwnedKind::Module;
        return e;
    }
}

std::optional<JournalHeader> headerOf(const QList<QString> &f) {
    static const QRegularExpression run(QStringLiteral("^[0-9a-f]{16}$"));
    // The header needs five fields: magic, version "2", a run of 16 lower-case hex digits, an
    // operation and a location. For example, a location "/opt/x" without its trailing slash is
    // rejected.
    if (f.size() != 5 || f[0] != QLatin1String(kMagic) || f[1] != kVersion ||
        !run.match(f[2]).hasMatch() || !f[4].startsWith(u'/') || !f[4].endsWith(u'/'))
        return std::nullopt;
    for (const auto &[operation, tag] : kOperations)
        if (f[3] == QLatin1String(tag)) return JournalHeader{f[2], operation, f[4]};
    return std::nullopt;
}

QString modeText(mode_t mode) {
    // Keeps the permission and special bits and prints them as four octal digits. For example,
    // mode 0100664 prints as 0664.
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

} // namespace

// A commit entry may sit anywhere among the entries; any one of them marks the run as committed.
bool JournalContents::committed() const {
    return std::any_of(entries.cbegin(), entries.cend(),
                       [](const JournalEntry &e) { return e.type == Type::Commit; });
}

QString newRunIdentity() {
    unsigned char bytes[8] = {};
    size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may return fewer bytes than asked for, or be interrupted. EINTR retries, while
        // any other error or a zero return ends the loop.
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    if (got < sizeof bytes) {
        // Without a random source the process number and the time still make the
        // identity unique on this machine at this moment, which is all it needs.
        const quint64 fallback = (quint64(::getpid()) << 40) ^ quint64(::time(nullptr));
        // The fallback overwrites all 8 bytes, including any part that getrandom had already
        // filled.
        std::memcpy(bytes, &fallback, sizeof bytes);
    }
    // Each of the 8 bytes becomes two lower-case hex digits, giving the 16 digits that headerOf
    // requires.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), 8).toHex());
}

QByteArray journalHeaderLine(const JournalHeader &header) {
    QString operation;
    for (const auto &[op, tag] : kOperations)
        if (op == header.operation) operation = QLatin1String(tag);
    return joinFields({QLatin1String(kMagic), kVersion, header.run, operation, header.location}) +
           '\n';
}

QByteArray journalLine(const JournalEntry &e) {
    QList<QString> fields;
    for (const auto &[type, tag] : kTypes)
        if (type == e.type) fields << QLatin1String(tag);
    if (isRegistryEntry(e.type)) return joinFields(fields << registryEntryFields(e)) + '\n';
    switch (e.type) {
    case Type::Commit:
        break;
    case Type::Created:
    case Type::Replaced:
        fields << kindName(e.kind) << e.path;
        if (e.type == Type::Replaced) fields << e.kept;
        break;
    case Type::Kept:
    case Type::Wrote:
        // An entry without a digest is written with size 0 and an empty digest, and digestFrom
        // rejects that line on reading.
        fields << e.path << QString::number(e.digest ? e.digest->size : 0)
               << QString::fromLatin1(e.digest ? e.digest->sha256 : QByteArray());
        break;
    default:
        fields << e.path;
    }
    return joinFields(fields) + '\n';
}

QString installJournalPath(const QString &stateFolder) {
    return stateFolder + QStringLiteral("install-journal.txt");
}

JournalRead readJournal(const QString &journalPath) {
    JournalRead read;
    const QByteArray local = journalPath.toUtf8();
    struct stat st {};
    // A journal that is missing, or that cannot be examined at all, yields neither contents nor a
    // refusal.
    if (::lstat(local.constData(), &st) != 0) return read;
    const auto refuse = [&](const QString &why) {
        read.refusal = QStringLiteral("the journal %1 is not acted on: %2").arg(journalPath, why);
        return read;
    };
    // lstat does not follow links, so a symbolic link at the journal's path is refused here.
    if (!S_ISREG(st.st_mode)) return refuse(QStringLiteral("it is not a plain file"));
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return refuse(QStringLiteral("it belongs to another user (%1)").arg(st.st_uid));
    // Any permission bit beyond 0644 refuses the journal. For example, 0664 leaves 0020 (group
    // write), and 0755 leaves 0111.
    if ((st.st_mode & 07777 & ~mode_t(0644)) != 0)
        return refuse(
            QStringLiteral("others may change it (mode %1, at most 0644)").arg(modeText(st.st_mode)));
    const std::optional<QByteArray> bytes = readRegularFile(journalPath, kLargestJournal);
    if (!bytes) return refuse(QStringLiteral("it cannot be read"));
    const QList<QByteArray> lines = bytes->split('\n');
    const std::optional<JournalHeader> header = headerOf(splitFields(lines.value(0)));
    if (!header) return refuse(QStringLiteral("its first line binds it to no run of setup"));
    JournalContents contents{*header, {}};
    // A kill can cut the last line short: it announced nothing that happened. Any
    // other line that does not parse makes the journal untrustworthy as a whole.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A file that ends with a newline splits into a final empty element, which is skipped
        // here.
        if (lines[i].isEmpty()) continue;
        const std::optional<JournalEntry> entry = entryOf(splitFields(lines[i]));
        if (entry) {
            contents.entries << *entry;
            continue;
        }
        if (i + 1 < lines.size()) return refuse(QStringLiteral("line %1 is damaged").arg(i + 1));
    }
    read.contents = std::move(contents);
    return read;
}

} // namespace vorn::setup
