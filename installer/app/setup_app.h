#pragma once
// The application object: settles the setup folder, the language and the
// configuration, then opens the background window (or runs unattended).

#include <QStringList>

namespace vorn::setup {

class CSetupApp {
public:
    // Runs the whole program; returns its exit status.
    int run(int argc, char **argv);
};

} // namespace vorn::setup
