#pragma once
// The folder the package is unpacked into: the run's private folder, made afresh
// inside the temporary folder by the journal (so nobody can prepare it beforehand,
// and the recovery knows its name), then the package's name.

#include <QString>

namespace vorn::setup {

class InstallEngine;

class UnpackFolder {
public:
    // privateFolder (existing, ending with '/'); dataFile is the package's file name.
    UnpackFolder(const QString &privateFolder, const QString &dataFile);
    bool ok() const { return !path_.isEmpty(); }
    QString error() const { return error_; }
    // The unpack folder, ending with '/'.
    QString path() const { return path_; }
    // The private folder around it, ending with '/'; empty when none was made.
    QString root() const { return root_; }
    // Removes the unpack folder and the private folder around it.
    bool remove(InstallEngine &engine);

private:
    QString root_;
    QString path_;
    QString error_;
};

} // namespace vorn::setup
