#pragma once
// The folder the package is unpacked into: a private folder made afresh inside the
// temporary folder (so nobody can prepare it beforehand), then the package's name.

#include <QString>

namespace vorn::setup {

class InstallEngine;

class UnpackFolder {
public:
    // tempFolder ends with '/'; dataFile is the package's file name.
    UnpackFolder(const QString &tempFolder, const QString &dataFile);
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
