#pragma once
// The registry step: the [REGISTER] block of setup.ini imported with the registry
// editor, then the installation path as the default value of the product key.

#include <QByteArray>
#include <QString>

namespace vorn::setup {

class InstallEngine;

// The registry script from the raw bytes of setup.ini (UTF-16LE): the mark FF FE and
// everything after the line "[REGISTER]" and its CR LF. Empty when the header does not
// occur.
QByteArray registryScriptFrom(const QByteArray &setupIni);

// The product key below HKEY_LOCAL_MACHINE: "SOFTWARE\" + folder, in registry form.
QString productKeyFor(const QString &folder);

void importRegistry(InstallEngine &engine, const QString &installPath);

} // namespace vorn::setup
