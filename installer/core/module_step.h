#pragma once
// Modules listed under [Product] (RegModule, Module1..n) are copied from the
// installation folder into the modules folder and their DllRegisterServer is called.

#include <QString>

namespace vorn::setup {

class InstallEngine;

void registerModules(InstallEngine &engine, const QString &installPath);

} // namespace vorn::setup
