#pragma once
// Folder work of the install run: creating a path, copying the unpacked tree into
// the installation folder (fonts and databases by their own rules) and removing it.

#include <QString>

namespace vorn::setup {

class InstallEngine;

// Creates every missing folder of `path` from the left; 0, or the error of the first
// folder that could not be created.
int makePath(const QString &path);

// Copies the tree `source` into `destination` (both ending with '/'): .ttc files to the
// font folder, .mdb files by the database rule with its question, everything else
// overwriting. Each entry advances the progress by 3. Links and other entries that
// are neither files nor folders are not copied but reported as failures. Every write
// is journalled; a file or folder that cannot be written stops the run (the engine
// rolls it back).
void copyTree(InstallEngine &engine, const QString &destination, const QString &source);

// Removes `folder` depth first without leaving it: links are removed, never followed,
// and nothing mounted inside is entered. When the folder itself cannot be removed,
// tells the user the error number (" 0x%08X") and returns false.
bool deleteTree(InstallEngine &engine, const QString &folder);

} // namespace vorn::setup
