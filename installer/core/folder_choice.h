#pragma once
// Rules of the installation folder: the default path, the browser's status line and
// the path that follows from a folder chosen in the browser.

#include <QString>

namespace vorn::setup {

// Separators of setup.ini values and cabinet names become '/'.
QString toSlashes(QString path);
// Appends '/' unless the text ends with one; an empty text becomes "/".
QString withTrailingSlash(const QString &path);
// The browser's status line: the path, cut to 35 characters followed by "..." when longer.
QString browserStatusText(const QString &path);
// The installation path for a folder chosen in the browser (or the base folder):
// the chosen folder, a '/' unless it ends with one, and `folder` (which ends with '/').
QString installPathFor(const QString &chosenFolder, const QString &folder);

} // namespace vorn::setup
