#include "icon_step.h"

#include "error_text.h"
#include "install_engine.h"
#include "install_record.h"
#include "qt_text.h"
#include "setup_names.h"

#include "platform/system.h"

#include <cerrno>

namespace vorn::setup {
namespace {

// Copies the files of `source` into `destination` (both ending with '/'), folder by
// folder. Links and other special entries are left out: the theme holds plain files.
void copyIconTree(InstallEngine &engine, const QString &source, const QString &destination) {
    int error = 0;
    const auto entries = platform::listFolder(u16(source), &error);
    if (error == ENOENT) return; // no icons in this installation
    if (error != 0)
        return engine.fail(
            QStringLiteral("reading the folder %1 failed: %2").arg(source, errorText(error)));
    if (const int made = engine.makePath(destination); made != 0)
        return engine.fail(
            QStringLiteral("creating the folder %1 failed: %2").arg(destination, errorText(made)));
    for (const platform::FolderEntry &entry : entries) {
        if (engine.stopped()) return;
        const QString name = qs(entry.name);
        if (entry.kind == platform::EntryKind::Folder) {
            copyIconTree(engine, source + name + u'/', destination + name + u'/');
            continue;
        }
        if (entry.kind != platform::EntryKind::File) continue;
        // Journalled, so that a rollback or the uninstaller removes it again.
        engine.installFile(source + name, destination + name, OwnedKind::File);
    }
}

} // namespace

QString installProductIcon(InstallEngine &engine, const QString &installPath) {
    const QString name =
        SetupIni(engine.config()).text(QStringLiteral("Product"), QStringLiteral("Icon"), 299);
    if (name.isEmpty()) return {};
    // An icon is named, not found by path: one plain name below the theme folders.
    if (name.contains(u'/') || name.contains(u'\\') || !unsafeNameReason(name).isEmpty()) {
        engine.fail(QStringLiteral("setup.ini: [Product] Icon \"%1\" is refused: it is not a "
                                   "plain name")
                        .arg(name));
        return {};
    }
    copyIconTree(engine, installPath + QStringLiteral("icons/"),
                 qs(engine.environment().folders.iconFolder()));
    return name;
}

} // namespace vorn::setup
