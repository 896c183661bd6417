#pragma once
// A byte-for-byte picture of a folder tree and of the registry store, to show that a
// run left them exactly as they were.

#include "registry_snapshot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMap>
#include <QString>
#include <QStringList>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::setup::test {

// Every entry below `root` (without following links): kind, permission bits, and the
// SHA-256 of a file's bytes or a link's target. Paths starting with one of `skip`
// (relative to root) are left out.
inline QMap<QString, QString> treeSnapshot(const QString &root, const QStringList &skip = {}) {
    QMap<QString, QString> entries;
    QStringList pending{QString()};
    while (!pending.isEmpty()) {
        const QString relative = pending.takeLast();
        for (const QString &name : QDir(root + relative)
                                       .entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                  QDir::Hidden | QDir::System)) {
            const QString path = relative + name;
            if (std::any_of(skip.cbegin(), skip.cend(),
                            [&](const QString &s) { return path.startsWith(s); }))
                continue;
            struct stat st {};
            ::lstat((root + path).toUtf8().constData(), &st);
            QString what = QString::number(st.st_mode, 8);
            if (S_ISDIR(st.st_mode)) {
                pending << path + '/';
            } else if (S_ISLNK(st.st_mode)) {
                what += " -> " + QFile::symLinkTarget(root + path);
            } else {
                QFile file(root + path);
                file.open(QIODevice::ReadOnly);
                what +=
                    ' ' +
                    QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
            }
            entries.insert(path, what);
        }
    }
    return entries;
}

// The entries that differ between two snapshots, one per line: "+" only in `now`,
// "-" only in `was`, "~" changed. Empty when they are the same.
inline std::string snapshotDifference(const QMap<QString, QString> &now,
                                      const QMap<QString, QString> &was) {
    QStringList lines;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!was.contains(it.key()))
            lines << "+ " + it.key();
        else if (was.value(it.key()) != it.value())
            lines << "~ " + it.key();
    for (auto it = was.cbegin(); it != was.cend(); ++it)
        if (!now.contains(it.key())) lines << "- " + it.key();
    return lines.join('\n').toStdString();
}

// Every stored key and value of the store, one line each.
inline QStringList registryLines(const vorn::platform::RegistryStore &store) {
    QStringList lines;
    const RegistrySnapshot snapshot = takeRegistrySnapshot(store);
    for (const RegistrySnapshot::Key &key : snapshot.keys) {
        lines << QString::number(int(key.hive)) + ' ' + key.path;
        for (const auto &[name, value] : key.values)
            lines << QString::number(int(key.hive)) + ' ' + key.path + " : " + name + " = " +
                         QString::number(value.type) + ' ' +
                         QByteArray(reinterpret_cast<const char *>(value.data.data()),
                                    qsizetype(value.data.size()))
                             .toHex();
    }
    return lines;
}

} // namespace vorn::setup::test
