#include "icon_step.h"

#include "install_engine.h"
#include "install_record.h"
#include "qt_text.h"
#include "setup_names.h"

#include "platform/system.h"

namespace vorn::setup {
namespace {

// Copies the files of `source` into `destination` (both ending with '/'), folder by
// folder. Links and other special entries are left out: the theme holds plain files.
void copyIconTree(InstallEngine &engine, const QString &source, const QString &destination) {
    int error = 0;
    const auto entries = platform::listFolder(u16(source), &error);
    if (error != 0) return; // no icons in this installation
    engine.makePath(destination);
    for (const platform::FolderEntry &entry : entries) {
        const QString name = qs(entry.name);
        if (entry.kind == platform::EntryKind::Folder) {
            copyIconTree(engine, source + name + u'/', destination + name + u'/');
            continue;
        }
        if (entry.kind != platform::EntryKind::File) continue;
        // Journalled, so that a rollback or the uninstaller removes it again.
        if (!engine.prepareWrite(destination + name, OwnedKind::File)) continue;
        if (platform::copyFile(u16(source + name), u16(destination + name),
                               platform::CopyMode::Overwrite) != 0)
            engine.fail(QStringLiteral("copying the icon %1 to %2").arg(name, destination));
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
