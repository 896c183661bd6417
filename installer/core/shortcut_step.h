#pragma once
// Program-menu and desktop launchers listed in the language section of setup.ini:
// P_LNKn / D_LNKn = path below the installation folder;link name.

#include <QString>

namespace vorn::setup {

class InstallEngine;

struct LinkDefinition {
    QString target;   // full path of the file the link starts
    QString linkName; // file name of the link
    bool valid = false;
};

// Joins the installation path and a definition and splits the result at the first
// semicolon of the definition; further semicolons belong to the link name.
LinkDefinition parseLinkDefinition(const QString &installPath, const QString &value);

void createShortcuts(InstallEngine &engine, const QString &installPath);

} // namespace vorn::setup
