#pragma once
// The product icon: `[Product] Icon` names it, and the installation tree carries it
// as an icon theme below "icons/" (hicolor/48x48/apps/NAME.png, ...). Those files go
// into the icon folder of the XDG data folder (or the machine-wide one), so that
// launchers can name the icon and menus find it.

#include <QString>

namespace vorn::setup {

class InstallEngine;

// Copies <installPath>icons/ into the icon folder; returns the icon's name for the
// launchers, or an empty text when setup.ini names none (or a refused one).
QString installProductIcon(InstallEngine &engine, const QString &installPath);

} // namespace vorn::setup
