/*
 * Pure text helpers for the installation folder, which only rewrite separators, add a trailing
 * slash, shorten the status line and join paths.
 */
#include "folder_choice.h"

namespace vorn::setup {

QString toSlashes(QString path) {
    return path.replace(u'\\', u'/');
}

QString withTrailingSlash(const QString &path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

QString browserStatusText(const QString &path) {
    constexpr qsizetype kShown = 35;
    // Example: a 40-character path shows its first 35 characters followed by "...".
    return path.size() > kShown ? path.left(kShown) + QStringLiteral("...") : path;
}

QString installPathFor(const QString &chosenFolder, const QString &folder) {
    return withTrailingSlash(chosenFolder) + folder;
}

} // namespace vorn::setup
