#pragma once
// Where an uninstall may act. A record is only a text file that anyone who can write
// the installation folder can edit, so every path it names is checked against the
// places the installation could have written to before anything is removed:
//   - installed files: strictly below the installation folder or the icon folder;
//   - fonts: directly in the font folder; modules: below the modules folder;
//   - launchers (.desktop): below the program menu, or directly on the desktop;
//   - folders: inside one of those places or on the way to one, never "/" or the home
//     folder, and only ever removed when empty;
//   - kept copies: directly in a private "vorn-kept-" folder of the temporary folder.
// Paths must be absolute and plain (no "." or ".." parts, no doubled '/'), and no
// folder between the area and the path may be a symbolic link, so that a link planted
// after the installation cannot lead the removal elsewhere.

#include "install_record.h"
#include "phrase.h"

#include "platform/system_folders.h"

#include <QString>

namespace vorn::setup {

class OwnedAreas {
public:
    OwnedAreas(const QString &location, const platform::SystemFolders &folders);

    // Empty when the file may be removed; otherwise why not.
    Phrase refuseFile(OwnedKind kind, const QString &path) const;
    // Makes again the missing folders between the file's area and `path`, as the
    // restoring of a replaced file needs; empty when the way is there, otherwise why
    // not. The area itself is never made, and nothing is made through a link.
    Phrase makeWayTo(OwnedKind kind, const QString &path) const;
    Phrase refuseFolder(const QString &path) const;
    // Before the installation writes `path`: empty unless a folder between its area
    // and it is a symbolic link (or no folder), which would lead the write outside,
    // where the uninstall would refuse to follow it back.
    Phrase refuseLinkOnTheWay(OwnedKind kind, const QString &path) const;
    Phrase refuseKeptCopy(const QString &path) const;

private:
    // The area that may hold `path` as a `kind`; empty when none may.
    QString areaOf(OwnedKind kind, const QString &path) const;

    QString location_, fonts_, modules_, menu_, desktop_, icons_, temp_, home_;
};

// True for an absolute path without "." or ".." parts and without doubled '/'.
bool isPlainPath(const QString &path);

// How the folders from `area` (ending with '/') down to the parent of `path` are:
// all real folders (Clear), one of them no longer there (Gone: nothing below it can
// be removed or reached), or one a symbolic link or anything but a folder (Unsafe).
enum class Way { Clear, Gone, Unsafe };
Way wayBelow(const QString &area, const QString &path);

} // namespace vorn::setup
