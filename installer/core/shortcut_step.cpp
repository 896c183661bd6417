#include "shortcut_step.h"

#include "copy_tree.h"
#include "error_text.h"
#include "folder_choice.h"
#include "icon_step.h"
#include "install_engine.h"
#include "qt_text.h"
#include "setup_names.h"
#include "system_paths.h"

#include "platform/shell_link.h"

namespace vorn::setup {
namespace {

constexpr size_t kValueLength = 299;

// Where menus list the product: measuring instruments for engineering.
constexpr char16_t kCategories[] = u"Science;Engineering;";

bool saveLink(InstallEngine &engine, const QString &folder, const LinkDefinition &link,
              const QString &icon) {
    if (!link.valid) {
        engine.fail(QStringLiteral("a launcher definition without ';' in setup.ini"));
        return false;
    }
    platform::ShellLink shellLink;
    shellLink.target = u16(link.target);
    const qsizetype slash = link.target.lastIndexOf(u'/');
    shellLink.workingFolder = u16(link.target.left(slash));
    shellLink.icon = u16(icon);
    shellLink.categories = kCategories;
    // Qt names a program's windows after its file name, so the window finds its launcher.
    shellLink.windowClass = u16(link.target.mid(slash + 1));
    const QString file = folder + link.linkName;
    // Failures name the launcher file actually written, not the ".lnk" of the definition.
    const QString launcher = qs(platform::launcherPathFor(u16(file)));
    if (!engine.prepareWrite(launcher, OwnedKind::Launcher)) return false;
    if (const int error = platform::saveShellLink(u16(file), shellLink); error != 0) {
        engine.fail(
            QStringLiteral("creating the launcher %1 failed: %2").arg(launcher, errorText(error)));
        return false;
    }
    return engine.noteWritten(launcher);
}

bool makeFolder(InstallEngine &engine, const QString &folder) {
    const int made = engine.makePath(folder);
    if (made != 0)
        engine.fail(
            QStringLiteral("creating the folder %1 failed: %2").arg(folder, errorText(made)));
    return made == 0;
}

// A definition whose target or name would reach outside its folder is not made.
bool refuseLink(InstallEngine &engine, const QString &section, const QString &key,
                const QString &value) {
    const QString refused = refusedLinkMessage(section, key, value);
    if (!refused.isEmpty()) engine.fail(refused);
    return !refused.isEmpty();
}

} // namespace

LinkDefinition parseLinkDefinition(const QString &installPath, const QString &value) {
    const QString joined = (installPath + toSlashes(value)).left(299);
    // The separator is looked for in the definition only: a ';' in the installation
    // folder's name would otherwise split the path and give a wrong launcher.
    const qsizetype semicolon = joined.indexOf(u';', std::min(installPath.size(), joined.size()));
    if (semicolon < 0) return {};
    // Only the link's target is a path; a '\' in the link name was a separator too.
    return {joined.left(semicolon), joined.mid(semicolon + 1), true};
}

void createShortcuts(InstallEngine &engine, const QString &installPath) {
    const SetupIni ini(engine.config());
    const QString section = engine.config().languageSection();
    const QStringList programLinks =
        ini.numbered(section, QStringLiteral("ProgramLnk"), QStringLiteral("P_LNK"), kValueLength);
    const QString groupValue = ini.text(section, QStringLiteral("ProgramLnkFolder"), 299);
    const QString group = toSlashes(groupValue);
    const QString refusedGroup =
        refusedNameMessage(section, QStringLiteral("ProgramLnkFolder"), groupValue);
    const QString icon = installProductIcon(engine, installPath);
    engine.advance(6);
    engine.setStatus(QStringLiteral("Create Program LNK..."));
    const auto &env = engine.environment();
    if (!refusedGroup.isEmpty() && !programLinks.isEmpty()) engine.fail(refusedGroup);
    for (qsizetype n = 0; n < programLinks.size() && refusedGroup.isEmpty() && !engine.stopped();
         ++n) {
        if (refuseLink(engine, section, QStringLiteral("P_LNK%1").arg(n + 1), programLinks[n]))
            continue;
        const QString folder =
            withTrailingSlash(programMenuFolder(env.registry, env.folders) + group);
        if (makeFolder(engine, folder))
            saveLink(engine, folder, parseLinkDefinition(installPath, programLinks[n]), icon);
    }
    const QStringList desktopLinks =
        ini.numbered(section, QStringLiteral("DesktopLnk"), QStringLiteral("D_LNK"), kValueLength);
    const QString desktop = desktopFolder(env.registry, env.folders);
    for (qsizetype n = 0; n < desktopLinks.size() && !engine.stopped(); ++n) {
        const QString &value = desktopLinks[n];
        if (refuseLink(engine, section, QStringLiteral("D_LNK%1").arg(n + 1), value)) {
            engine.advance(6);
            continue;
        }
        const LinkDefinition link = parseLinkDefinition(installPath, value);
        // A fresh account has no desktop folder yet, and the launcher would fail with
        // error 2; it is made, journalled, so that the uninstall removes it again
        // when it is left empty.
        if (!link.valid || makeFolder(engine, desktop)) saveLink(engine, desktop, link, icon);
        engine.advance(6);
        // The status names the file written: a launcher, not the ".lnk" of the name.
        engine.setStatus(qs(platform::launcherPathFor(u16(link.linkName))));
    }
    engine.advance(6);
    engine.setStatus(QStringLiteral("Create Desktop LNK..."));
}

} // namespace vorn::setup
