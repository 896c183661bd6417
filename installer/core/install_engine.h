#pragma once
// The install run: unpack the package, copy it into the installation folder, create
// the launchers, register the modules, import the registry script, remove the unpack
// folder and write the settings file, and leave an install record, an uninstaller
// and an uninstall entry behind.
//
// The run is one transaction (install_journal.h): every change is journalled before
// it is made, a step that fails stops the run and rolls all of it back, and the run
// commits only once the install record is written. So a run ends as before or as
// after, never in between: on a failure here, or after a kill in the next run's
// recovery (interrupted_run.h).

#include "disk_space.h"
#include "install_journal.h"
#include "install_log.h"
#include "install_progress.h"
#include "owned_areas.h"
#include "phrase.h"
#include "progress_counter.h"
#include "registry_snapshot.h"
#include "setup_config.h"
#include "setup_prompts.h"
#include "wizard_model.h"

#include "platform/registry.h"
#include "platform/system_folders.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <string>

namespace vorn::setup {

// Extracts the cabinet `cabinet` into `destination` (ending with '/'); non-zero on
// success. Both texts are narrow (UTF-8, the file system's encoding).
using Extractor = std::function<int(const std::string &cabinet, const std::string &destination)>;

// The extractor in the library "vornFendra.dll" (libvornFendra.so beside the program),
// which stays loaded until the process ends; 0 when the library or its export is
// missing or the extraction failed or was cancelled, with the reason in *why.
int extractWithFendra(const std::string &cabinet, const std::string &destination,
                      QString *why = nullptr);

struct InstallEnvironment {
    const SetupConfig *config = nullptr;
    platform::SystemFolders folders = platform::SystemFolders::fromProcess();
    platform::RegistryStore *registry = nullptr; // null: nothing is read or written there
    bool pacing = true;                          // 50 ms pauses that let the user read
    QString registryEditor;                      // program that imports a registry script with -s
    Extractor extractor;                         // empty: extractWithFendra
    InstallLog log;
    // The program copied into the installation folder as its uninstaller; empty: none.
    QString uninstallerProgram;
    FreeSpaceProvider freeSpace; // empty: fileSystemFreeSpace
};

// The space check of an installation into `installPath` (ending with '/'): empty when
// there is room, or when the package's size or the free space cannot be told;
// otherwise the message, in the configuration's language, naming the folder, the
// space needed and the space available. The wizard asks it when Install is pressed,
// and the run asks again before it writes anything (unattended runs, and space taken
// in between).
QString installSpaceShortage(const InstallEnvironment &environment, const QString &installPath);

struct InstallRequest {
    QString installPath; // ends with '/'
    UserDetails details;
};

class InstallEngine {
public:
    InstallEngine(const InstallEnvironment &environment, SetupPrompts &prompts,
                  InstallProgress &progress);

    // Runs every step once; returns what failed (empty when everything succeeded).
    QStringList run(const InstallRequest &request);
    // After run(): whether a step failed and the run was rolled back, and the one
    // message that says so and why.
    bool rolledBack() const { return rolledBack_; }
    QString rollbackMessage() const;

    // Shared by the steps.
    void advance(uint32_t k);
    void setProgress(uint32_t value);
    void setStatus(const QString &text);
    void pace();
    // A step failed: the run stops and is rolled back; the first reason is the one
    // the rolled-back message gives, every reason is listed and logged.
    void fail(const QString &what);
    void abortRun(const QString &why);
    // The same with a text of the string table: listed and logged in English, and
    // shown in the rolled-back message in the language of the run.
    void abortRun(const Phrase &why);
    bool stopped() const { return !stopReason_.isEmpty(); }
    // Journals a write that is about to happen (see InstallJournal::beforeWrite); on
    // failure the reason is listed and false returned. A write refused because a
    // symbolic link lies on its way also gives that reason in `refusal`.
    bool prepareWrite(const QString &path, OwnedKind kind, Phrase *refusal = nullptr);
    // Journals what `path` holds now that the run has written it; on failure the run
    // stops and false is returned.
    bool noteWritten(const QString &path);
    // Copies `from` to `to` as a file of `kind`, journalled before and after, with
    // the mode an installed file has whatever the umask: 0755 for a program (an
    // ELF header or "#!"), 0644 for anything else, without the write bits when the
    // package's file is read-only. On failure the run stops and false is returned.
    bool installFile(const QString &from, const QString &to, OwnedKind kind);
    // Registers the module copy at `path`, noting what its registration changed in
    // the registry (and only that) for the install record.
    void registerModuleWatched(const QString &path);
    // Journals the state that a change to the registry store is about to alter; on
    // failure the reason is listed and false returned (the change is then not made).
    bool prepareRegistryChange(const platform::RegistryChange &change);
    // Journals that the module copy at `path` is about to be unregistered; on failure
    // the reason is listed and false returned (the module then stays registered).
    bool noteUnregistration(const QString &path);
    // Creates the missing folders of `folder`, journalled.
    int makePath(const QString &folder);
    // What became of a testing-record database; a database the user kept is not the
    // installation's own.
    void noteDatabase(const QString &state, const QString &path);
    const InstallEnvironment &environment() const { return env_; }
    // The run's private folder in the temporary folder (ending with '/'), where its
    // temporary files go; the recovery of a killed run removes it whole.
    const QString &scratchFolder() const { return scratchFolder_; }
    const SetupConfig &config() const { return *env_.config; }
    SetupPrompts &prompts() { return prompts_; }

private:
    void rollBack();
    void writeSettings(const InstallRequest &request, Language language);
    void finishRecord(const InstallRequest &request, const std::optional<InstallRecord> &earlier);

    const InstallEnvironment &env_;
    SetupPrompts &prompts_;
    InstallProgress &progress_;
    ProgressCounter counter_;
    QStringList failures_;
    InstallJournal journal_;
    QString stopReason_;
    Phrase stopPhrase_; // stopReason_ as a text of the string table, when it is one
    bool rolledBack_ = false;
    QList<DatabaseNote> databases_;
    QStringList notOwned_;
    // The registry before and after each module's registration.
    QList<std::pair<RegistrySnapshot, RegistrySnapshot>> moduleRegistry_;
    std::optional<OwnedAreas> areas_; // where this run's installation may write
    QString scratchFolder_;
};

} // namespace vorn::setup
