/*
 * Puts the uninstaller into the installation's uninstall folder, with a program-menu launcher that
 * runs it on that installation, and writes the product's uninstall entry. Everything goes through
 * InstallEngine: a failure goes to engine.fail, each file and launcher is announced before it is
 * written, and each registry change of the entry passes engine.prepareRegistryChange. The entry
 * names uninstallerPathIn, which is the same path installUninstaller fills.
 */
#include "uninstaller_step.h"

#include "error_text.h"
#include "folder_choice.h"
#include "install_engine.h"
#include "qt_text.h"
#include "system_paths.h"
#include "uninstall_entry.h"

#include "platform/shell_link.h"
#include "platform/system.h"

#include <QDate>
#include <QFileInfo>

namespace vorn::setup {

QString uninstallerPathIn(const QString &installPath) {
    return uninstallFolderIn(installPath) + QStringLiteral("setup");
}

void installUninstaller(InstallEngine &engine, const QString &installPath) {
    const InstallEnvironment &env = engine.environment();
    // When no uninstaller program is configured, neither the file nor the launcher is made, and
    // nothing fails.
    if (env.uninstallerProgram.isEmpty()) return;
    const QString program = uninstallerPathIn(installPath);
    if (const int made = engine.makePath(uninstallFolderIn(installPath)); made != 0)
        return engine.fail(QStringLiteral("creating the folder %1 failed: %2")
                               .arg(uninstallFolderIn(installPath), errorText(made)));
    // Without the uninstaller in place, no launcher is made that would point at nothing.
    if (!engine.installFile(env.uninstallerProgram, program, OwnedKind::File)) return;

    const SetupIni ini(engine.config());
    // The group folder comes from the language section, with its separators read as '/'.
    const QString group = toSlashes(
        ini.text(engine.config().languageSection(), QStringLiteral("ProgramLnkFolder"), 299));
    const QString folder = withTrailingSlash(programMenuFolder(env.registry, env.folders) + group);
    const QString name =
        (engine.config().language == Language::Chinese ? QStringLiteral("卸载 %1")
                                                       : QStringLiteral("Uninstall %1"))
            .arg(engine.config().name);
    // A '/' in the product name would otherwise make a subfolder, so "Uninstall A/B" becomes
    // "Uninstall A_B.lnk".
    const QString linkPath = folder + QString(name).replace(u'/', u'_') + QStringLiteral(".lnk");
    if (const int made = engine.makePath(folder); made != 0)
        return engine.fail(
            QStringLiteral("creating the folder %1 failed: %2").arg(folder, errorText(made)));
    const QString launcher = qs(platform::launcherPathFor(u16(linkPath)));
    // The launcher is announced to the engine before it is saved and noted as written only after a
    // successful save. A failed save is therefore never recorded as owned.
    if (!engine.prepareWrite(launcher, OwnedKind::Launcher)) return;
    platform::ShellLink link;
    link.target = u16(program);
    link.workingFolder = u16(uninstallFolderIn(installPath));
    // The folder is one word, whatever it holds: a quote in its name must not end
    // the word and add options of its own.
    link.arguments = u"--uninstall --dir " + platform::quoteArgument(u16(installPath));
    if (const int error = platform::saveShellLink(u16(linkPath), link); error != 0)
        return engine.fail(QStringLiteral("creating the uninstall launcher %1 failed: %2")
                               .arg(linkPath, errorText(error)));
    engine.noteWritten(launcher);
}

void writeProductUninstallEntry(InstallEngine &engine, const QString &installPath,
                                const QList<JournalEntry> &entries) {
    platform::RegistryStore *store = engine.environment().registry;
    if (!store) return;
    qint64 bytes = 0;
    // Only created and replaced files count towards the size. A path that no longer exists adds 0,
    // because QFileInfo reports size 0 for it.
    for (const JournalEntry &entry : entries)
        if (entry.type == JournalEntry::Type::Created || entry.type == JournalEntry::Type::Replaced)
            bytes += QFileInfo(entry.path).size();
    UninstallEntry entry;
    entry.displayName = engine.config().name;
    entry.version = engine.config().version;
    entry.publisher =
        SetupIni(engine.config()).text(QStringLiteral("Product"), QStringLiteral("Publisher"), 299);
    entry.installLocation = installPath;
    entry.installDate = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // Rounds up to whole kilobytes: 1 byte gives 1, 1024 gives 1 and 1025 gives 2.
    entry.estimatedSizeKb = uint32_t((bytes + 1023) / 1024);
    entry.uninstaller = uninstallerPathIn(installPath);
    // If prepareRegistryChange returns false, the writing stops and is reported as a failed entry,
    // like a refusal by the store.
    if (!writeUninstallEntry(*store, engine.config().folder, entry,
                             [&engine](const platform::RegistryChange &change) {
                                 return engine.prepareRegistryChange(change);
                             }))
        engine.fail(QStringLiteral("writing the uninstall entry HKEY_LOCAL_MACHINE\\%1")
                        .arg(uninstallKeyFor(engine.config().folder)));
}

} // namespace vorn::setup
