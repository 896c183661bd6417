/*
 * Drives one setup run. It parses the command line and answers --help and --version. It then makes
 * the setup folder current, reads its configuration and opens the registry store, and only after
 * that takes the run lock. Unattended runs wait for the lock with console messages, while window
 * runs ask Yes or No in a loop. Both paths then recover an interrupted run and either stop there
 * (--recover), uninstall, or install. The install goes through the unattended routines or through
 * the wizard on a background window. The wizard's install callback runs an InstallEngine, and its
 * rollback decides the exit status.
 */
#include "setup_app.h"

#include "error_text.h"
#include "folder_choice.h"
#include "ground_dlg.h"
#include "install_engine.h"
#include "interrupted_run.h"
#include "licence_text.h"
#include "product_icon.h"
#include "qt_text.h"
#include "run_lock.h"
#include "setup_dlg.h"
#include "setup_names.h"
#include "setup_options.h"
#include "system_paths.h"
#include "ui_language.h"
#include "unattended_run.h"
#include "unattended_uninstall.h"
#include "uninstall_window.h"
#include "widget_prompts.h"

#include "common/program_version.h"
#include "platform/system.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTextStream>
#include <cstdio>
#include <sys/stat.h>

namespace vorn::setup {

int CSetupApp::run(int argc, char **argv) {
    // What setup installs is for every user of the machine: the folders it makes get
    // 0755 and the files it writes their modes set outright, so neither a private
    // administrator's umask (077) nor an open one (000) decides who may use or change
    // the product.
    ::umask(022);
    // argv[0] is skipped; each argument is decoded with the local 8-bit encoding.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString error;
    std::optional<SetupOptions> options = parseSetupOptions(arguments, &error);
    if (!options) {
        err << "setup: " << error << Qt::endl << setupUsage();
        return kExitUsage;
    }
    if (options->help) {
        out << setupUsage();
        return 0;
    }
    if (options->version) {
        // --language wins; otherwise the language in force on the system is used, the same rule
        // the run applies below.
        const Language language = options->language.value_or(platform::languageInForce());
        const SetupConfig config = readSetupConfig(qs(platform::programFolder()), language);
        out << QString::fromStdString(versionLine("setup")) << '\n'
            << productVersionLine(config) << Qt::endl;
        return 0;
    }
    // A window run with none of these three variables set stops with status 2 before any
    // QApplication is made.
    if (!options->unattended && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        err << "setup: no display for the wizard; install with --unattended --dir DIR "
               "(see setup --help)"
            << Qt::endl;
        return 2;
    }

    // The setup folder becomes the current folder; its letters keep their case, since
    // the file system tells them apart.
    // A relative --dir names a folder below the folder setup was started from, not
    // below the setup folder (the medium) that becomes the current folder next.
    if (!options->dir.isEmpty()) options->dir = QDir(options->dir).absolutePath();
    const QString setupFolder = qs(platform::programFolder());
    // Every relative name of the run (the package, the licence texts) is taken in the
    // setup folder: from any other folder the wrong files would be installed.
    if (const int error = platform::setCurrentDirectory(u16(setupFolder)); error != 0) {
        err << "setup: cannot make the setup folder \"" << setupFolder
            << "\" the current folder: " << errorText(error) << Qt::endl;
        return 1;
    }
    // The configuration is read in the language chosen here, so its name and messages match the
    // wizard's texts.
    const Language language = options->language.value_or(platform::languageInForce());
    const SetupConfig config = readSetupConfig(setupFolder, language);
    if (const QStringList refused = refusedSetupNames(config); !refused.isEmpty()) {
        for (const QString &message : refused)
            err << "setup: " << message << Qt::endl;
        if (!options->unattended) {
            // This QApplication exists only for the message box and ends with this block;
            // unattended runs stay on the console.
            QApplication app(argc, argv);
            QApplication::setWindowIcon(productIcon());
            QMessageBox::critical(nullptr, config.name, refused.join(u'\n'));
        }
        return 1;
    }

    InstallEnvironment environment;
    environment.config = &config;
    std::string registryError;
    const std::unique_ptr<platform::RegistryStore> registry =
        platform::RegistryStore::openDefault(environment.folders, &registryError);
    // Without its store a run could neither record nor undo its registry changes:
    // it would install a product with no uninstall entry and report success.
    if (!registry) {
        const QString message = QStringLiteral("the registry store cannot be opened: %1")
                                    .arg(QString::fromStdString(registryError));
        err << "setup: " << message << Qt::endl;
        if (!options->unattended) {
            QApplication app(argc, argv);
            QApplication::setWindowIcon(productIcon());
            QMessageBox::critical(nullptr, config.name, message);
        }
        return kExitFailed;
    }
    environment.registry = registry.get();
    environment.registryEditor = setupFolder + QStringLiteral("regedit");
    environment.log = InstallLog(qs(environment.folders.stateFolder()), options->log);
    // Setup's own path is recorded as the uninstaller.
    environment.uninstallerProgram = qs(platform::programPath());
    const QString stateFolder = qs(environment.folders.stateFolder());
    const bool chinese = language == Language::Chinese;
    // With other 1234 the English text is "Another run of setup is at work (1234)."; with 0 or
    // less the parenthesis is left out.
    const auto busyText = [chinese](long other) {
        const QString who = other > 0 ? QStringLiteral(" (%1)").arg(other) : QString();
        return chinese ? QStringLiteral("另一个安装程序正在运行%1。").arg(who)
                       : QStringLiteral("Another run of setup is at work%1.").arg(who);
    };
    // Both paths take this lock before recoverInterruptedRun, so recovery and the run that follows
    // only happen while it is held.
    RunLock lock;
    QString lockError;

    if (options->unattended) {
        // A core application is enough here: nothing on this path opens a window.
        QCoreApplication app(argc, argv);
        // This waits up to waitSeconds for another run to end, and the callback prints the
        // holder's number while it waits.
        const RunLock::Outcome locked = lock.acquire(
            stateFolder, std::chrono::seconds(options->waitSeconds),
            [&](long other) {
                out << "setup: " << busyText(other) << " Waiting up to " << options->waitSeconds
                    << " s for it to end..." << Qt::endl;
            },
            {}, &lockError);
        // Busy means the wait ran out before the other run ended; nothing has been touched yet, so
        // kExitBusy is returned.
        if (locked == RunLock::Outcome::Busy) {
            err << "setup: another run of setup did not end within " << options->waitSeconds
                << " s; nothing was done" << Qt::endl;
            return kExitBusy;
        }
        if (locked == RunLock::Outcome::Failed) {
            err << "setup: " << lockError << Qt::endl;
            return kExitFailed;
        }
        // Recovery runs on every locked run, not only with --recover; its message is printed when
        // there is one.
        const RecoveryResult recovered =
            recoverInterruptedRun(environment.folders, environment.log, language, registry.get());
        if (!recovered.message.isEmpty()) out << "setup: " << recovered.message << Qt::endl;
        // With --recover the run ends here, and recovered.ok alone picks the status.
        if (options->recover) {
            if (recovered.message.isEmpty()) out << "setup: nothing to recover" << Qt::endl;
            return recovered.ok ? kExitOk : kExitFailed;
        }
        return options->uninstall ? runUninstallUnattended(*options, environment, out, err)
                                  : runUnattended(*options, environment, out, err);
    }

    QApplication app(argc, argv);
    QApplication::setWindowIcon(productIcon());
    QApplication::setFont(ui::uiTextFont(language));
    // Missing translations only draw a warning; the run goes on with English standard buttons.
    if (!ui::applyUiLanguage(language))
        err << "setup: Qt's Chinese translations are missing (package qt6-translations-l10n); "
               "standard buttons stay in English"
            << Qt::endl;
    ui::WidgetPrompts lockPrompts(language, nullptr);
    // Each pass tries once with no wait. Held leaves the loop; Failed shows the error and exits.
    // Otherwise the user is asked, with the holder number from the callback (0 when none was
    // given, so no number is shown). No returns kExitBusy and Yes tries again.
    for (;;) {
        long holder = 0;
        const RunLock::Outcome locked = lock.acquire(
            stateFolder, std::chrono::milliseconds(0), [&](long other) { holder = other; }, {},
            &lockError);
        if (locked == RunLock::Outcome::Held) break;
        if (locked == RunLock::Outcome::Failed) {
            lockPrompts.showMessage(lockError, config.name);
            return kExitFailed;
        }
        const QString question =
            busyText(holder) +
            (chinese ? QStringLiteral("\n请等它结束后按“是”重试，或按“否”退出。")
                     : QStringLiteral("\nPress Yes when it has ended to try again, or No to "
                                      "quit."));
        if (!lockPrompts.askYesNo(question, config.name)) return kExitBusy;
    }
    // As on the unattended path, recovery runs once the lock is held; its message is shown with no
    // title.
    const RecoveryResult recovered =
        recoverInterruptedRun(environment.folders, environment.log, language, registry.get());
    if (!recovered.message.isEmpty()) lockPrompts.showMessage(recovered.message, QString());
    if (options->recover) return recovered.ok ? kExitOk : kExitFailed;
    if (options->uninstall) return uninstallWithWindows(*options, environment, language);
    ui::WizardSettings settings;
    settings.language = language;
    settings.productName = config.name;
    // The licence file name comes from the string table in the chosen language and is taken in the
    // setup folder.
    settings.licenceText =
        loadLicenceText(setupFolder + loadString(IdsLicenceFile, language), config.version);
    settings.baseFolder = programFilesFolder(registry.get(), environment.folders);
    settings.folder = config.folder;
    bool rolledBack = false;
    // The callback captures environment and rolledBack by reference. Each call overwrites
    // rolledBack, so the last install attempt decides the exit status below. It returns false when
    // the engine rolled back.
    settings.install = [&environment, &rolledBack](const QString &path, const UserDetails &details,
                                                   InstallProgress &progress,
                                                   SetupPrompts &prompts) {
        InstallEngine engine(environment, prompts, progress);
        engine.run({path, details});
        rolledBack = engine.rolledBack();
        if (rolledBack) prompts.showMessage(engine.rollbackMessage(), QString());
        return !rolledBack;
    };
    settings.spaceShortage = [&environment](const QString &path) {
        return installSpaceShortage(environment, path);
    };
    // The wizard opens only from the background window's callback, as a modal dialog over that
    // window.
    ui::CGroundDlg ground(config.name, [&settings](QWidget *owner) {
        ui::CSetupDlg wizard(settings, nullptr, owner);
        wizard.exec();
    });
    ground.exec();
    // Status 1 only when the last install rolled back; closing the windows without installing
    // gives 0.
    return rolledBack ? 1 : 0;
}

} // namespace vorn::setup
