#include "install_engine.h"

#include "copy_tree.h"
#include "error_text.h"
#include "module_step.h"
#include "narrow_text.h"
#include "qt_text.h"
#include "record_builder.h"
#include "registry_snapshot.h"
#include "registry_step.h"
#include "settings_file.h"
#include "shortcut_step.h"
#include "uninstaller_step.h"
#include "unpack_folder.h"
#include "upgrade_step.h"

#include "platform/system.h"
#include "platform/text_encoding.h"

#include <QDate>
#include <QFileInfo>
#include <cstring>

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

QString installSpaceShortage(const InstallEnvironment &environment, const QString &installPath) {
    const SetupConfig &config = *environment.config;
    const std::optional<uint64_t> size = unpackedSizeOf(config.setupFolder + config.dataFile);
    if (!size) return {}; // the unpack will tell what is wrong with the package
    // Without this, a disk with room for the package but not for the uninstaller
    // passed the check, and the copy of the uninstaller then failed for want of space.
    const uint64_t uninstaller = environment.uninstallerProgram.isEmpty()
                                     ? 0
                                     : uint64_t(QFileInfo(environment.uninstallerProgram).size());
    return spaceShortage(*size, uninstaller, qs(environment.folders.tempFolder()), installPath,
                         environment.freeSpace ? environment.freeSpace
                                               : FreeSpaceProvider(fileSystemFreeSpace),
                         config.language);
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

void InstallEngine::fail(const QString &what) {
    failures_ << what;
    env_.log.write(QStringLiteral("install: failed: %1").arg(what));
}

void InstallEngine::abortRun(const QString &why) {
    if (stopped()) return;
    fail(why);
    stopReason_ = why;
}

void InstallEngine::abortRun(const Phrase &why) {
    if (stopped()) return;
    abortRun(why.in(Language::English));
    stopPhrase_ = why;
}

bool InstallEngine::prepareWrite(const QString &path, OwnedKind kind, Phrase *refusal) {
    if (areas_) {
        if (const Phrase link = areas_->refuseLinkOnTheWay(kind, path); !link.isEmpty()) {
            fail(QStringLiteral("%1: %2").arg(path, link.in(Language::English)));
            if (refusal) *refusal = link;
            return false;
        }
    }
    QString why;
    if (journal_.beforeWrite(path, kind, &why)) return true;
    fail(why);
    return false;
}

bool InstallEngine::prepareRegistryChange(const platform::RegistryChange &change) {
    if (!env_.registry || journal_.beforeRegistryChange(*env_.registry, change)) return true;
    fail(QStringLiteral("the install journal cannot be written; the registry is left unchanged"));
    return false;
}

bool InstallEngine::noteUnregistration(const QString &path) {
    if (journal_.noteUnregistration(path)) return true;
    fail(QStringLiteral("the install journal cannot be written; %1 stays registered").arg(path));
    return false;
}

int InstallEngine::makePath(const QString &folder) {
    return journal_.makePath(folder);
}

void InstallEngine::noteDatabase(const QString &state, const QString &path) {
    databases_ << DatabaseNote{state, path};
    if (state == QLatin1String("kept")) notOwned_ << path;
}

QString InstallEngine::rollbackMessage() const {
    if (!rolledBack_) return {};
    const Language language = config().language;
    const QString reason = stopPhrase_.isEmpty() ? stopReason_ : stopPhrase_.in(language);
    return language == Language::Chinese
               ? QStringLiteral("安装失败，已撤销本次安装所做的全部更改。\n原因：%1").arg(reason)
               : QStringLiteral("The installation failed and was rolled back; nothing of it "
                                "was kept.\nReason: %1")
                     .arg(reason);
}

void InstallEngine::rollBack(UnpackFolder &unpack) {
    env_.log.write(QStringLiteral("install: rolling back: %1").arg(stopReason_));
    for (const QString &failure : journal_.rollBack(env_.log, env_.registry))
        fail(QStringLiteral("rollback: %1").arg(failure));
    // The journal removes the unpack folder too, unless it could not note it.
    if (!unpack.root().isEmpty() && platform::pathExists(u16(unpack.root()))) unpack.remove(*this);
    rolledBack_ = true;
    env_.log.write(QStringLiteral("install: rolled back"));
}

QStringList InstallEngine::run(const InstallRequest &request) {
    failures_.clear();
    stopReason_.clear();
    stopPhrase_ = {};
    rolledBack_ = false;
    databases_.clear();
    notOwned_.clear();
    areas_.emplace(request.installPath, env_.folders);
    const Language language = config().language;
    const QString tempFolder = qs(env_.folders.tempFolder());
    env_.log.write(QStringLiteral("install: %1 (version %2) into %3")
                       .arg(config().name)
                       .arg(config().version)
                       .arg(request.installPath));

    // An earlier installation in this folder: this run upgrades or repairs it.
    std::optional<InstallRecord> earlier;
    if (QFileInfo::exists(recordPathIn(request.installPath))) {
        QString why;
        earlier = readRecord(recordPathIn(request.installPath), &why);
        if (!earlier) fail(QStringLiteral("the earlier install record is unreadable: %1").arg(why));
    }
    // Nothing is written when the package cannot fit.
    if (const QString shortage = installSpaceShortage(env_, request.installPath);
        !shortage.isEmpty()) {
        abortRun(shortage);
        rolledBack_ = true;
        return failures_;
    }
    QString why;
    if (!journal_.open(installJournalPath(qs(env_.folders.stateFolder())), tempFolder, &why)) {
        abortRun(why);
        rolledBack_ = true; // nothing was written
        return failures_;
    }

    // 1-3. A private unpack folder, filled by the extraction library.
    UnpackFolder unpack(tempFolder, config().dataFile);
    if (!unpack.root().isEmpty() && !journal_.noteScratchFolder(unpack.root()))
        abortRun(QStringLiteral("the install journal cannot be written"));
    if (!unpack.ok())
        abortRun(QStringLiteral("creating the unpack folder: %1").arg(unpack.error()));
    const std::string cabinet = platform::utf16ToUtf8(u16(config().dataFile));
    const std::string destination = platform::utf16ToUtf8(u16(unpack.path()));
    // A failed unpack used to be passed over, and a partial product was then reported
    // as installed; now it stops the run and rolls it back.
    if (!stopped()) {
        const int extracted = env_.extractor ? env_.extractor(cabinet, destination)
                                             : extractWithFendra(cabinet, destination, &why);
        if (extracted != 0)
            setProgress(20);
        else
            abortRun(why.isEmpty()
                         ? QStringLiteral("extracting the package %1").arg(config().dataFile)
                         : why);
    }

    // 4. The unpacked tree into the installation folder.
    if (!stopped()) copyTree(*this, request.installPath, unpack.path());
    if (stopped()) {
        rollBack(unpack);
        return failures_;
    }

    // 5. Launchers, then modules; the steps that write to the registry are watched.
    const std::optional<RegistrySnapshot> before =
        env_.registry ? std::optional(takeRegistrySnapshot(*env_.registry)) : std::nullopt;
    createShortcuts(*this, request.installPath);
    registerModules(*this, request.installPath);
    installUninstaller(*this, request.installPath);

    // 6. The registry script and the product key, then the uninstall entry.
    importRegistry(*this, request.installPath);
    writeProductUninstallEntry(*this, request.installPath, journal_.entries());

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

    if (earlier) removeDroppedFiles(*this, *earlier, journal_.entries());
    // Without its record the product could be neither uninstalled nor upgraded: a
    // record that cannot be written fails the run like the copy does.
    finishRecord(request, earlier, before ? &*before : nullptr);
    if (stopped()) {
        rollBack(unpack);
        return failures_;
    }
    env_.log.write(
        failures_.isEmpty()
            ? QStringLiteral("install: complete")
            : QStringLiteral("install: complete, %1 step(s) failed").arg(failures_.size()));
    return failures_;
}

void InstallEngine::finishRecord(const InstallRequest &request,
                                 const std::optional<InstallRecord> &earlier,
                                 const RegistrySnapshot *before) {
    InstallRecord record;
    record.product = config().folder;
    record.name = config().name;
    record.version = config().version;
    record.location = request.installPath;
    record.date = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString recordPath = recordPathIn(request.installPath);
    if (const int error = makePath(uninstallFolderIn(request.installPath)); error != 0) {
        abortRun(QStringLiteral("creating the folder %1 failed: %2")
                     .arg(uninstallFolderIn(request.installPath), errorText(error)));
        return;
    }
    QString why;
    if (!journal_.beforeWrite(recordPath, OwnedKind::File, &why)) {
        abortRun(why);
        return;
    }
    notOwned_ << recordPath;
    const QStringList keptCopies =
        recordJournal(journal_.entries(), notOwned_, earlier ? &*earlier : nullptr, record);
    record.databases = databases_;
    if (earlier) {
        record.keys = earlier->keys;
        record.removedKeys = earlier->removedKeys;
        record.values = earlier->values;
    }
    if (before) recordRegistryChanges(*before, takeRegistrySnapshot(*env_.registry), record);
    if (!writeRecord(record, recordPath, &why)) {
        abortRun(QStringLiteral("writing the install record %1: %2").arg(recordPath, why));
        return;
    }
    env_.log.write(QStringLiteral("install: recorded %1 files in %2")
                       .arg(record.files.size())
                       .arg(recordPath));
    journal_.complete(keptCopies);
}

} // namespace vorn::setup
