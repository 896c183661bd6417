#pragma once
// The install run: unpack the package, copy it into the installation folder, create
// the launchers, register the modules, import the registry script, remove the unpack
// folder and write the settings file. It reports nothing to the wizard (a failed step
// is passed over) but keeps a list of what failed for the unattended mode.

#include "install_progress.h"
#include "progress_counter.h"
#include "setup_config.h"
#include "setup_prompts.h"
#include "wizard_model.h"

#include "platform/registry.h"
#include "platform/system_folders.h"

#include <QStringList>
#include <functional>
#include <string>

namespace vorn::setup {

// Extracts the cabinet `cabinet` into `destination` (ending with '/'); non-zero on
// success. Both texts are narrow (UTF-8, the file system's encoding).
using Extractor = std::function<int(const std::string &cabinet, const std::string &destination)>;

// The extractor in the library "vornFendra.dll" (libvornFendra.so beside the program),
// loaded for the one call and unloaded again; 0 when the library or its export is
// missing, with the reason in *why.
int extractWithFendra(const std::string &cabinet, const std::string &destination,
                      QString *why = nullptr);

struct InstallEnvironment {
    const SetupConfig *config = nullptr;
    platform::SystemFolders folders = platform::SystemFolders::fromProcess();
    platform::RegistryStore *registry = nullptr; // null: nothing is read or written there
    bool pacing = true;                          // 50 ms pauses that let the user read
    QString programName = QStringLiteral("setup");
    QString registryEditor; // program that imports a registry script with -s
    Extractor extractor;    // empty: extractWithFendra
};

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

    // Shared by the steps.
    void advance(uint32_t k);
    void setProgress(uint32_t value);
    void setStatus(const QString &text);
    void pace();
    void fail(const QString &what) { failures_ << what; }
    const InstallEnvironment &environment() const { return env_; }
    const SetupConfig &config() const { return *env_.config; }
    SetupPrompts &prompts() { return prompts_; }

private:
    const InstallEnvironment &env_;
    SetupPrompts &prompts_;
    InstallProgress &progress_;
    ProgressCounter counter_;
    QStringList failures_;
};

} // namespace vorn::setup
