#include "database_step.h"

#include "qt_text.h"

#include "platform/database.h"

namespace vorn::setup {
namespace {

// A path as a connection-text value: quoted, so that a ';' in a folder name stays.
QString quoted(QString path) {
    return u'"' + path.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

int compactTestDatabase(const QString &path) {
    const QString password = QString::fromUtf16(kDatabasePassword);
    const QString source =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source = %1;Jet OLEDB:Database "
                       "Password=%2")
            .arg(quoted(path), password);
    // The compacted copy goes straight to the database's own name: it is written beside
    // it and replaces it only when complete. A scratch file in the setup folder, as the
    // original used, made every compaction fail on a read-only installation medium.
    const QString destination =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source = %1; Jet OLEDB:Engine "
                       "Type=5; Jet OLEDB:Database Password=%2")
            .arg(quoted(path), password);
    return platform::compactDatabase(u16(source), u16(destination));
}

} // namespace vorn::setup
