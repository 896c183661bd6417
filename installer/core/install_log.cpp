/*
 * Appends timestamped lines to the administrator's log. The constructor collects the target files,
 * and write() turns each text into one line stamped with the UTC time and appends it to every
 * file.
 */
#include "install_log.h"

#include "copy_tree.h"

#include <QDateTime>
#include <QFile>

namespace vorn::setup {

InstallLog::InstallLog(const QString &stateFolder, const QString &extraFile) {
    if (!stateFolder.isEmpty()) files_ << stateFolder + QStringLiteral("install.log");
    if (!extraFile.isEmpty()) files_ << extraFile;
}

void InstallLog::write(const QString &text) const {
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + "  " +
                            QString(text).replace(u'\n', u' ').toUtf8() + '\n';
    for (const QString &path : files_) {
        // Parent folders are made on every write, and a file that cannot be opened is skipped.
        makePath(path);
        QFile file(path);
        if (file.open(QIODevice::Append)) file.write(line);
    }
}

} // namespace vorn::setup
