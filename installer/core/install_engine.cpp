#include "install_engine.h"

#include "copy_tree.h"
#include "module_step.h"
#include "narrow_text.h"
#include "qt_text.h"
#include "registry_step.h"
#include "settings_file.h"
#include "shortcut_step.h"
#include "unpack_folder.h"

#include "platform/system.h"
#include "platform/text_encoding.h"

namespace vorn::setup {

int extractWithFendra(const std::string &cabinet, const std::string &destination, QString *why) {
    using FendraFunction = int (*)(const char *, const char *);
    std::string error;
    const std::unique_ptr<platform::Library> library =
        platform::loadLibraryByName(u"vornFendra.dll", &error);
    if (!library) {
        if (why)
            *why = QStringLiteral("the extraction library vornFendra.dll is missing (%1)")
                       .arg(QString::fromStdString(error));
        return 0;
    }
    const auto fendra = library->function<FendraFunction>("Fendra");
    if (!fendra) {
        if (why) *why = QStringLiteral("the extraction library has no Fendra export");
        return 0;
    }
    const int result = fendra(cabinet.c_str(), destination.c_str());
    if (result == 0 && why)
        *why = QStringLiteral("the package %1 could not be extracted whole")
                   .arg(QString::fromStdString(cabinet));
    return result;
}

InstallEngine::InstallEngine(const InstallEnvironment &environment, SetupPrompts &prompts,
                             InstallProgress &progress)
    : env_(environment), prompts_(prompts), progress_(progress) {}

void InstallEngine::advance(uint32_t k) {
    progress_.setProgress(static_cast<int>(counter_.advance(k)));
}

void InstallEngine::setProgress(uint32_t value) {
    counter_.set(value);
    progress_.setProgress(static_cast<int>(value));
}

void InstallEngine::setStatus(const QString &text) {
    progress_.setStatus(text);
}

void InstallEngine::pace() {
    if (env_.pacing) progress_.pause(50);
}

QStringList InstallEngine::run(const InstallRequest &request) {
    failures_.clear();
    const Language language = config().language;

    // 1-3. A private unpack folder, filled by the extraction library.
    UnpackFolder unpack(qs(env_.folders.tempFolder()), config().dataFile);
    if (!unpack.ok()) fail(QStringLiteral("creating the unpack folder: %1").arg(unpack.error()));
    const std::string cabinet = platform::utf16ToUtf8(u16(config().dataFile));
    const std::string destination = platform::utf16ToUtf8(u16(unpack.path()));
    QString why;
    // Without an unpack folder the destination would be empty, and the package would
    // be unpacked into the current folder.
    const int extracted = !unpack.ok()     ? 0
                          : env_.extractor ? env_.extractor(cabinet, destination)
                                           : extractWithFendra(cabinet, destination, &why);
    if (extracted != 0)
        setProgress(20);
    else if (unpack.ok())
        fail(why.isEmpty() ? QStringLiteral("extracting the package %1").arg(config().dataFile)
                           : why);

    // 4. The unpacked tree into the installation folder.
    copyTree(*this, request.installPath, unpack.path());

    // 5. Launchers, then modules.
    createShortcuts(*this, request.installPath);
    registerModules(*this, request.installPath);

    // 6. The registry script and the product key.
    importRegistry(*this, request.installPath);

    // 7. Clean up.
    advance(6);
    setStatus(QStringLiteral("Delete temp files..."));
    if (!unpack.remove(*this))
        fail(QStringLiteral("removing the unpack folder %1").arg(unpack.path()));

    // 8. The user's details and the product version into the settings file.
    const QString settingsPath = request.installPath + QStringLiteral("vornsetting.tvo");
    const SettingsWriteResult written = writeUserAndVersion(
        platform::utf16ToUtf8(u16(settingsPath)), ansiText(request.details.company, language),
        ansiText(request.details.email, language), ansiText(request.details.telephone, language),
        config().version);
    if (written.openCode != 0 || written.userCode != 0 || written.writeProductCode != 0)
        fail(QStringLiteral("writing the settings file %1 (codes %2 %3 %4)")
                 .arg(settingsPath)
                 .arg(written.openCode, 0, 16)
                 .arg(written.userCode, 0, 16)
                 .arg(written.writeProductCode, 0, 16));
    return failures_;
}

} // namespace vorn::setup
