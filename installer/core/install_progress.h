#pragma once
// What the install run shows while it works: the progress bar, the status line and
// the pacing pauses (during which a window keeps repainting).

#include <QString>

namespace vorn::setup {

class InstallProgress {
public:
    virtual ~InstallProgress() = default;
    virtual void setProgress(int position) = 0;
    virtual void setStatus(const QString &text) = 0;
    virtual void pause(int milliseconds) = 0;
};

} // namespace vorn::setup
