#pragma once
// Command line of `setup`:
//   setup [--lang en|zh]
//   setup --unattended --dir DIR [--company C] [--email E] [--tel T] [--lang en|zh]
//         [--databases keep|replace]
//   setup --uninstall [--unattended] [--dir DIR] [--remove-data]
//   setup --recover [--unattended]
//   setup --help | --version
//   and --log FILE, --wait SECONDS with any of them

#include "string_table.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vorn::setup {

struct SetupOptions {
    std::optional<Language> language;
    bool unattended = false;
    bool help = false;
    bool version = false; // the installer's version and the product's from setup.ini
    QString dir;
    QString company, email, telephone;
    bool replaceDatabases = false;
    bool uninstall = false;
    bool removeData = false;
    bool recover = false; // only finish or undo an interrupted run
    // How long an unattended run waits for another run of setup to end before it
    // gives up with kExitBusy; the wizard asks instead.
    int waitSeconds = 60;
    QString log; // a second log file
};

// Parses the arguments after the program name; nullopt with a message in *error
// for an unknown option, a missing value or a bad value.
std::optional<SetupOptions> parseSetupOptions(const QStringList &arguments, QString *error);

QString setupUsage();

// Exit statuses of setup.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1; // something failed; the run was rolled back or listed it
constexpr int kExitUsage = 2;  // a bad command line
constexpr int kExitBusy = 3;   // another run of setup held the lock for the whole wait

} // namespace vorn::setup
