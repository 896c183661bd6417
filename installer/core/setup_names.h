#pragma once
// Names that setup.ini gives (the package file, the product folder, modules, launcher
// targets, launcher names and their menu folder) are joined to folders the installer
// owns. A hostile or mistaken setup.ini must not reach outside them: absolute names,
// drive prefixes, ".." components and control characters are refused.

#include <QString>
#include <QStringList>

namespace vorn::setup {

struct SetupConfig;

// Empty when `name` ('/' or '\' separators) stays below the folder it is joined to;
// otherwise why it does not, such as "it starts with a drive prefix".
QString unsafeNameReason(const QString &name);

// The message for a refused value, shown with '/' separators as the installer reads
// it: `setup.ini: [Product] Module1 "../x.so" is refused: it has a ".." component`.
// Empty when the value is safe.
QString refusedNameMessage(const QString &section, const QString &key, const QString &value);

// The same for a launcher definition "target;link name": both sides are names.
QString refusedLinkMessage(const QString &section, const QString &key, const QString &value);

// Every name of setup.ini that a step of the installation joins to a folder, checked;
// one message per refused value, empty when all are safe.
QStringList refusedSetupNames(const SetupConfig &config);

} // namespace vorn::setup
