#include "database_step.h"

#include "qt_text.h"

#include "platform/database.h"
#include "platform/system.h"

namespace vorn::setup {

int compactTestDatabase(const QString &setupFolder, const QString &path) {
    const QString password = QString::fromUtf16(kDatabasePassword);
    const QString source =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source = %1;Jet OLEDB:Database "
                       "Password=%2")
            .arg(path, password);
    // The scratch name is relative: it lies in the current folder, the setup folder.
    const QString destination =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source = db_n.mdb; Jet "
                       "OLEDB:Engine Type=5; Jet OLEDB:Database Password=%1")
            .arg(password);
    if (const int result = platform::compactDatabase(u16(source), u16(destination)); result != 0)
        return result;
    const std::u16string scratch = u16(setupFolder + QStringLiteral("db_n.mdb"));
    if (const int error = platform::copyFile(scratch, u16(path), platform::CopyMode::Overwrite);
        error != 0)
        return error;
    return platform::deleteFile(scratch);
}

} // namespace vorn::setup
