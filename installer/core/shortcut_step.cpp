#include "shortcut_step.h"

#include "copy_tree.h"
#include "folder_choice.h"
#include "install_engine.h"
#include "qt_text.h"
#include "system_paths.h"

#include "platform/shell_link.h"

namespace vorn::setup {
namespace {

constexpr size_t kValueLength = 299;

bool saveLink(InstallEngine &engine, const QString &folder, const LinkDefinition &link) {
    if (!link.valid) {
        engine.fail(QStringLiteral("a launcher definition without ';' in setup.ini"));
        return false;
    }
    platform::ShellLink shellLink;
    shellLink.target = u16(link.target);
    shellLink.workingFolder = u16(link.target.left(link.target.lastIndexOf(u'/')));
    const QString file = folder + link.linkName;
    if (const int error = platform::saveShellLink(u16(file), shellLink); error != 0) {
        engine.fail(QStringLiteral("creating the launcher %1 (error %2)").arg(file).arg(error));
        return false;
    }
    return true;
}

} // namespace

LinkDefinition parseLinkDefinition(const QString &installPath, const QString &value) {
    const QString joined = (installPath + toSlashes(value)).left(299);
    const qsizetype semicolon = joined.indexOf(u';');
    if (semicolon < 0) return {};
    // Only the link's target is a path; a '\' in the link name was a separator too.
    return {joined.left(semicolon), joined.mid(semicolon + 1), true};
}

void createShortcuts(InstallEngine &engine, const QString &installPath) {
    const SetupIni ini(engine.config());
    const QString section = engine.config().languageSection();
    const QStringList programLinks =
        ini.numbered(section, QStringLiteral("ProgramLnk"), QStringLiteral("P_LNK"), kValueLength);
    const QString group = toSlashes(ini.text(section, QStringLiteral("ProgramLnkFolder"), 299));
    engine.advance(6);
    engine.setStatus(QStringLiteral("Create Program LNK..."));
    const auto &env = engine.environment();
    for (const QString &value : programLinks) {
        const QString folder =
            withTrailingSlash(programMenuFolder(env.registry, env.folders) + group);
        makePath(folder);
        saveLink(engine, folder, parseLinkDefinition(installPath, value));
    }
    const QStringList desktopLinks =
        ini.numbered(section, QStringLiteral("DesktopLnk"), QStringLiteral("D_LNK"), kValueLength);
    for (const QString &value : desktopLinks) {
        const LinkDefinition link = parseLinkDefinition(installPath, value);
        saveLink(engine, desktopFolder(env.registry, env.folders), link);
        engine.advance(6);
        engine.setStatus(link.linkName);
    }
    engine.advance(6);
    engine.setStatus(QStringLiteral("Create Desktop LNK..."));
}

} // namespace vorn::setup
