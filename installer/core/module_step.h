#pragma once
// Modules listed under [Product] (RegModule, Module1..n) are copied from the
// installation folder into the modules folder and their DllRegisterServer is called;
// the uninstall and the upgrade call DllUnregisterServer before they remove a copy.

#include <QString>

namespace vorn::setup {

class InstallEngine;

void registerModules(InstallEngine &engine, const QString &installPath);

// Calls the DllRegisterServer of the module copy at `path`; empty, or why it could
// not be called.
QString registerModule(const QString &path);

// Calls the DllUnregisterServer of the module copy at `path`, when it has one, before
// the copy is removed.
void unregisterModule(const QString &path);

} // namespace vorn::setup
