#pragma once
// Command line of `setup`:
//   setup [--lang en|zh]
//   setup --unattended --dir DIR [--company C] [--email E] [--tel T] [--lang en|zh]
//         [--databases keep|replace]
//   setup --uninstall [--unattended] [--dir DIR] [--remove-data]
//   and --log FILE with any of them

#include "string_table.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vorn::setup {

struct SetupOptions {
    std::optional<Language> language;
    bool unattended = false;
    bool help = false;
    QString dir;
    QString company, email, telephone;
    bool replaceDatabases = false;
    bool uninstall = false;
    bool removeData = false;
    QString log; // a second log file
};

// Parses the arguments after the program name; nullopt with a message in *error
// for an unknown option, a missing value or a bad value.
std::optional<SetupOptions> parseSetupOptions(const QStringList &arguments, QString *error);

QString setupUsage();

} // namespace vorn::setup
