#include "install_engine.h"

#include "copy_tree.h"
#include "error_text.h"
#include "module_step.h"
#include "narrow_text.h"
#include "qt_text.h"
#include "record_builder.h"
#include "registry_journal.h"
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
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace vorn::setup {

int extractWithFendra(const std::string &cabinet, const std::string &destination, QString *why) {
    using FendraFunction = int (*)(const char *, const char *);
    std::string error;
    // Kept mapped after the call: the library shows its window on our event loop, and
    // anything of it still pending there must find its code when our loop runs it.
    const std::unique_ptr<platform::Library> library =
        platform::loadLibraryByName(u"vornFendra.dll", &error, platform::LibraryUnload::AtExit);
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
    if (stopReason_.isEmpty()) stopReason_ = what;
}

void InstallEngine::abortRun(const QString &why) {
    fail(why);
}

void InstallEngine::abortRun(const Phrase &why) {
    if (!stopped()) stopPhrase_ = why;
    fail(why.in(Language::English));
}

bool InstallEngine::prepareWrite(const QString &path, OwnedKind kind, Phrase *refusal) {
    if (areas_) {
        if (const Phrase link = areas_->refuseLinkOnTheWay(kind, path); !link.isEmpty()) {
            if (!stopped()) stopPhrase_ = Phrase{IdsCannotBeReplaced, {path}, {link}};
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

bool InstallEngine::noteWritten(const QString &path) {
    QString why;
    if (journal_.afterWrite(path, &why)) return true;
    fail(why);
    return false;
}

namespace {

// Whether the file at `path` starts like a program (an ELF header or "#!"); nullopt
// when it cannot be read.
std::optional<bool> startsLikeProgram(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray head = file.read(4);
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return head == QByteArrayLiteral("\x7F"
                                     "ELF") ||
           head.startsWith("#!");
}

} // namespace

bool InstallEngine::installFile(const QString &from, const QString &to, OwnedKind kind) {
    // A link on the way is named in the rolled-back message too, not only in the log.
    if (!prepareWrite(to, kind)) return false;
    // Programs lose their right to run in the cabinet, which has no such attribute: a
    // file that starts like a program gets it back. The mode is set outright, so that
    // an administrator's umask makes nothing world-writable or unusable by others.
    const std::optional<bool> program = startsLikeProgram(from);
    if (!program) {
        fail(QStringLiteral("reading %1 failed: %2").arg(from, errorText(errno ? errno : EIO)));
        return false;
    }
    if (const int error = platform::copyFile(u16(from), u16(to), platform::CopyMode::Overwrite);
        error != 0) {
        fail(QStringLiteral("copying %1 failed: %2").arg(to, errorText(error)));
        return false;
    }
    const bool readOnly = !QFileInfo(from).permissions().testFlag(QFileDevice::WriteOwner);
    const mode_t mode = (*program ? 0755 : 0644) & (readOnly ? ~mode_t(0222) : ~mode_t(0));
    if (::chmod(to.toUtf8().constData(), mode) != 0) {
        fail(QStringLiteral("setting the mode of %1 failed: %2").arg(to, errorText(errno)));
        return false;
    }
    return noteWritten(to);
}

void InstallEngine::registerModuleWatched(const QString &path) {
    const std::optional<RegistrySnapshot> before =
        env_.registry ? std::optional(takeRegistrySnapshot(*env_.registry)) : std::nullopt;
    if (const QString why = registerModule(path); !why.isEmpty()) fail(why);
    if (before) moduleRegistry_ << std::pair(*before, takeRegistrySnapshot(*env_.registry));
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

void InstallEngine::rollBack() {
    env_.log.write(QStringLiteral("install: rolling back: %1").arg(stopReason_));
    const QStringList failures = journal_.rollBack(env_.folders, env_.log, env_.registry);
    for (const QString &failure : failures)
        failures_ << QStringLiteral("rollback: %1").arg(failure);
    rolledBack_ = true;
    env_.log.write(QStringLiteral("install: rolled back"));
}

QStringList InstallEngine::run(const InstallRequest &request) {
    failures_.clear();
    stopReason_.clear();
    stopPhrase_ = {};
    rolledBack_ = false;
    scratchFolder_.clear();
    databases_.clear();
    notOwned_.clear();
    moduleRegistry_.clear();
    areas_.emplace(request.installPath, env_.folders);
    const Language language = config().language;
    const QString tempFolder = qs(env_.folders.tempFolder());
    env_.log.write(QStringLiteral("install: %1 (version %2) into %3")
                       .arg(config().name)
                       .arg(config().version)
                       .arg(request.installPath));
    // Nothing is written when the run cannot go on: it is "rolled back" at once.
    const auto refuse = [this](const QString &why) {
        abortRun(why);
        rolledBack_ = true;
        return failures_;
    };

    // An earlier installation in this folder: this run upgrades or repairs it. Without
    // its record the earlier files could not be told from the user's.
    std::optional<InstallRecord> earlier;
    if (QFileInfo::exists(recordPathIn(request.installPath))) {
        QString why;
        earlier = readRecord(recordPathIn(request.installPath), &why);
        if (!earlier)
            return refuse(QStringLiteral("the earlier install record is unreadable: %1").arg(why));
    }
    if (const QString shortage = installSpaceShortage(env_, request.installPath);
        !shortage.isEmpty())
        return refuse(shortage);
    QString why;
    if (!journal_.open(installJournalPath(qs(env_.folders.stateFolder())),
                       JournalOperation::Install, request.installPath, tempFolder, &why))
        return refuse(why);

    // 1-3. A private unpack folder, filled by the extraction library.
    std::optional<UnpackFolder> unpack;
    scratchFolder_ = journal_.makeScratchFolder(tempFolder, &why);
    if (scratchFolder_.isEmpty())
        abortRun(QStringLiteral("creating the unpack folder: %1").arg(why));
    else if (unpack.emplace(scratchFolder_, config().dataFile); !unpack->ok())
        abortRun(QStringLiteral("creating the unpack folder: %1").arg(unpack->error()));
    // A failed unpack used to be passed over, and a partial product was then reported
    // as installed; now it stops the run and rolls it back.
    if (!stopped()) {
        const std::string cabinet = platform::utf16ToUtf8(u16(config().dataFile));
        const std::string destination = platform::utf16ToUtf8(u16(unpack->path()));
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
    if (!stopped()) copyTree(*this, request.installPath, unpack->path());
    // 5. Launchers, then modules.
    if (!stopped()) createShortcuts(*this, request.installPath);
    if (!stopped()) registerModules(*this, request.installPath);
    if (!stopped()) installUninstaller(*this, request.installPath);
    // 6. The registry script and the product key, then the uninstall entry.
    if (!stopped()) importRegistry(*this, request.installPath);
    if (!stopped()) writeProductUninstallEntry(*this, request.installPath, journal_.entries());
    // 7. Clean up.
    if (!stopped()) {
        advance(6);
        setStatus(QStringLiteral("Delete temp files..."));
        if (!unpack->remove(*this))
            fail(QStringLiteral("removing the unpack folder %1").arg(unpack->path()));
    }
    // 8. The user's details and the product version into the settings file.
    if (!stopped()) writeSettings(request, language);
    if (!stopped() && earlier) removeDroppedFiles(*this, *earlier, journal_.entries());
    // Without its record the product could be neither uninstalled nor upgraded: the
    // record is the run's last change, and the commit follows it.
    if (!stopped()) finishRecord(request, earlier);
    if (stopped()) {
        rollBack();
        return failures_;
    }
    env_.log.write(QStringLiteral("install: complete"));
    return failures_;
}

void InstallEngine::writeSettings(const InstallRequest &request, Language language) {
    const QString settingsPath = request.installPath + QStringLiteral("vornsetting.tvo");
    if (!prepareWrite(settingsPath, OwnedKind::File)) return;
    const SettingsWriteResult written = writeUserAndVersion(
        platform::utf16ToUtf8(u16(settingsPath)), ansiText(request.details.company, language),
        ansiText(request.details.email, language), ansiText(request.details.telephone, language),
        config().version);
    // The package's own settings file may be missing or not one at all: it is then
    // left as it is, and the installation stands. What the system refused fails it.
    const auto isSystemError = [](uint32_t code) {
        return code != 0 && (code & 0xFF00) != (SettingsFile::NotOpen & 0xFF00);
    };
    if (written.openCode == ENOENT ||
        (!isSystemError(written.openCode) && !isSystemError(written.userCode) &&
         !isSystemError(written.writeProductCode) &&
         (written.openCode | written.userCode | written.writeProductCode) != 0)) {
        env_.log.write(QStringLiteral("install: the settings file %1 is missing or not one; "
                                      "it is left as it is (codes %2 %3 %4)")
                           .arg(settingsPath)
                           .arg(written.openCode, 0, 16)
                           .arg(written.userCode, 0, 16)
                           .arg(written.writeProductCode, 0, 16));
        return;
    }
    if (written.openCode != 0 || written.userCode != 0 || written.writeProductCode != 0) {
        fail(QStringLiteral("writing the settings file %1 (codes %2 %3 %4)")
                 .arg(settingsPath)
                 .arg(written.openCode, 0, 16)
                 .arg(written.userCode, 0, 16)
                 .arg(written.writeProductCode, 0, 16));
        return;
    }
    noteWritten(settingsPath);
}

void InstallEngine::finishRecord(const InstallRequest &request,
                                 const std::optional<InstallRecord> &earlier) {
    InstallRecord record;
    record.product = config().folder;
    record.name = config().name;
    record.version = config().version;
    record.location = request.installPath;
    record.date = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString recordPath = recordPathIn(request.installPath);
    if (const int error = makePath(uninstallFolderIn(request.installPath)); error != 0)
        return fail(QStringLiteral("creating the folder %1 failed: %2")
                        .arg(uninstallFolderIn(request.installPath), errorText(error)));
    if (!prepareWrite(recordPath, OwnedKind::File)) return;
    notOwned_ << recordPath;
    QString why;
    const std::optional<QStringList> keptCopies =
        recordJournal(journal_, notOwned_, earlier ? &*earlier : nullptr, record, &why);
    if (!keptCopies) return fail(why);
    record.databases = databases_;
    if (earlier) {
        record.keys = earlier->keys;
        record.removedKeys = earlier->removedKeys;
        record.values = earlier->values;
    }
    if (env_.registry) {
        for (const auto &[before, after] : moduleRegistry_)
            recordRegistryChanges(before, after, record);
        const auto [before, after] = journalledRegistryStates(journal_.entries(), *env_.registry);
        recordRegistryChanges(before, after, record);
    }
    if (!writeRecord(record, recordPath, &why))
        return fail(QStringLiteral("writing the install record %1: %2").arg(recordPath, why));
    if (!noteWritten(recordPath)) return;
    env_.log.write(QStringLiteral("install: recorded %1 files in %2")
                       .arg(record.files.size())
                       .arg(recordPath));
    QStringList leftovers;
    if (!journal_.commit(*keptCopies, env_.folders, env_.log, &leftovers))
        fail(QStringLiteral("the install journal cannot be written; the run is not committed"));
    else if (!leftovers.isEmpty())
        // Installed, and not to be rolled back; but not as a clean run leaves the
        // system until the next run of setup has removed what is left.
        failures_ << QStringLiteral("the installation is complete, but the next run of setup "
                                    "has to finish its clean-up: %1")
                         .arg(leftovers.join(QStringLiteral("; ")));
}

} // namespace vorn::setup
