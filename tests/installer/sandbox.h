#pragma once
// A private folder tree that every system location points into for one test: the
// environment variables the platform layer reads are redirected to it.

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

namespace vorn::setup::test {

class Sandbox {
public:
    Sandbox() {
        const QString root = dir_.path();
        const std::pair<const char *, QString> variables[] = {
            {"HOME", root + "/home"},
            {"XDG_DATA_HOME", root + "/home/.local/share"},
            {"XDG_STATE_HOME", root + "/home/.local/state"},
            {"XDG_CONFIG_HOME", root + "/home/.config"},
            {"XDG_DESKTOP_DIR", root + "/home/Desktop"},
            {"TMPDIR", root + "/tmp"},
            {"VORN_SYSTEM_ROOT", root + "/system"},
        };
        for (const auto &[name, value] : variables) {
            QDir().mkpath(value);
            ::setenv(name, value.toUtf8().constData(), 1);
        }
    }
    QString path(const QString &relative = {}) const { return dir_.path() + "/" + relative; }
    QString tempFolder() const { return path("tmp/"); }

private:
    QTemporaryDir dir_;
};

} // namespace vorn::setup::test
