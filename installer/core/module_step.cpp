/*
 * Copies the modules listed under [Product] into the modules folder and has them registered
 * through the engine, which reports a refused name, a folder that cannot be made or a failed copy.
 * It also holds the direct calls of a module's DllRegisterServer and DllUnregisterServer through
 * the platform loader.
 */
#include "module_step.h"

#include "copy_tree.h"
#include "error_text.h"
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
        // A refused name is reported and skipped, and the later modules are still tried.
        if (const QString refused = refusedNameMessage(QStringLiteral("Product"), key, modules[n]);
            !refused.isEmpty()) {
            engine.fail(refused);
            continue;
        }
        const QString module = toSlashes(modules[n]);
        const QString destination = modulesFolder + module;
        // The modules folder is ours to make when it is not there yet.
        const QString folder = destination.left(destination.lastIndexOf(u'/') + 1);
        if (const int made = engine.makePath(folder); made != 0)
            return engine.fail(QStringLiteral("creating the folder %1 failed: %2")
                                   .arg(folder, errorText(made)));
        // A failed copy or a stopped run ends the loop, so the later modules are not installed.
        if (!engine.installFile(installPath + module, destination, OwnedKind::Module)) return;
        engine.registerModuleWatched(destination);
        if (engine.stopped()) return;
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
    // Success here only means the function was found and called; the value it returns is not
    // looked at.
    registerServer();
    return {};
}

void unregisterModule(const QString &path) {
    using UnregisterFunction = long (*)();
    // A module that cannot be loaded, or that has no such function, gets no call and no message.
    if (const auto library = platform::loadLibrary(u16(path)))
        if (const auto unregisterServer =
                library->function<UnregisterFunction>("DllUnregisterServer"))
            unregisterServer();
}

} // namespace vorn::setup
