#include "upgrade_step.h"

#include "file_digest.h"
#include "install_engine.h"
#include "module_step.h"
#include "owned_areas.h"

#include <QFileInfo>
#include <QSet>
#include <unistd.h>

namespace vorn::setup {

void removeDroppedFiles(InstallEngine &engine, const InstallRecord &earlier,
                        const QList<JournalEntry> &written) {
    const OwnedAreas areas(earlier.location, engine.environment().folders);
    const InstallLog &log = engine.environment().log;
    // The paths this run wrote, looked up for every earlier file.
    QSet<QString> writtenPaths;
    for (const JournalEntry &entry : written)
        writtenPaths.insert(entry.path);
    for (const OwnedFile &file : earlier.files) {
        if (writtenPaths.contains(file.path) || !QFileInfo::exists(file.path)) continue;
        if (const Phrase why = areas.refuseFile(file.kind, file.path); !why.isEmpty()) {
            engine.fail(QStringLiteral("upgrade: refused %1: %2")
                            .arg(file.path, why.in(Language::English)));
            continue;
        }
        if (!matchesDigest(file.path, file.digest)) {
            log.write(
                QStringLiteral("upgrade: kept %1 (changed since its installation)").arg(file.path));
            continue;
        }
        // Kept aside first, so that a kill before the end still brings it back.
        if (!engine.prepareWrite(file.path, file.kind)) continue;
        // A module the new version no longer ships must not stay registered; the
        // journal notes it first, so that a rollback registers the copy again.
        if (file.kind == OwnedKind::Module) {
            if (!engine.noteUnregistration(file.path)) continue;
            unregisterModule(file.path);
        }
        if (::unlink(file.path.toUtf8().constData()) == 0)
            log.write(QStringLiteral("upgrade: removed %1 (no longer shipped)").arg(file.path));
        else
            engine.fail(QStringLiteral("upgrade: could not remove %1").arg(file.path));
    }
}

} // namespace vorn::setup
