#pragma once
// `setup --uninstall --unattended`: the uninstall without windows, one line per
// action on the standard output.

#include "install_engine.h"
#include "setup_options.h"

#include <QTextStream>

namespace vorn::setup {

// The record beside the running program: set when the program is the uninstaller
// that an installation keeps in its folder.
QString recordBesideProgram(const QString &programFolder);

// 0 when everything recorded was removed or restored (user data that stays counts
// as done), 1 otherwise, with the list of what was not on `err`.
int runUninstallUnattended(const SetupOptions &options, const InstallEnvironment &environment,
                           QTextStream &out, QTextStream &err);

} // namespace vorn::setup
