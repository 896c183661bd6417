#include "module_step.h"

#include "copy_tree.h"
#include "folder_choice.h"
#include "install_engine.h"
#include "qt_text.h"
#include "setup_names.h"

#include "platform/system.h"

namespace vorn::setup {

void registerModules(InstallEngine &engine, const QString &installPath) {
    const SetupIni ini(engine.config());
    const QStringList modules = ini.numbered(QStringLiteral("Product"), QStringLiteral("RegModule"),
                                             QStringLiteral("Module"), 299);
    const QString modulesFolder = qs(engine.environment().folders.modulesFolder());
    for (qsizetype n = 0; n < modules.size(); ++n) {
        const QString key = QStringLiteral("Module%1").arg(n + 1);
        if (const QString refused = refusedNameMessage(QStringLiteral("Product"), key, modules[n]);
            !refused.isEmpty()) {
            engine.fail(refused);
            continue;
        }
        const QString module = toSlashes(modules[n]);
        const QString destination = modulesFolder + module;
        // The modules folder is ours to make when it is not there yet.
        engine.makePath(destination.left(destination.lastIndexOf(u'/') + 1));
        if (!engine.prepareWrite(destination, OwnedKind::Module)) continue;
        if (platform::copyFile(u16(installPath + module), u16(destination),
                               platform::CopyMode::Overwrite) != 0)
            engine.fail(QStringLiteral("copying the module %1 to %2").arg(module, modulesFolder));
        if (const QString why = registerModule(destination); !why.isEmpty()) engine.fail(why);
    }
}

QString registerModule(const QString &path) {
    using RegisterFunction = long (*)();
    std::string error;
    const auto library = platform::loadLibrary(u16(path), &error);
    if (!library)
        return QStringLiteral("loading the module %1 (%2)")
            .arg(path, QString::fromStdString(error));
    const auto registerServer = library->function<RegisterFunction>("DllRegisterServer");
    if (!registerServer) return QStringLiteral("the module %1 has no DllRegisterServer").arg(path);
    registerServer();
    return {};
}

void unregisterModule(const QString &path) {
    using UnregisterFunction = long (*)();
    if (const auto library = platform::loadLibrary(u16(path)))
        if (const auto unregisterServer =
                library->function<UnregisterFunction>("DllUnregisterServer"))
            unregisterServer();
}

} // namespace vorn::setup
