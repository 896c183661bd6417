// Where the extraction driver shows its progress: the dialog, a line on a
// terminal, or nothing. Views implement this; the driver knows no widgets.
#pragma once

#include <string>

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // The status line (UTF-8).
    virtual void setStatus(const std::string &text) = 0;
    // The bar's position, 0 to 100.
    virtual void setPercent(int percent) = 0;
};

// Shows nothing.
class NullProgress : public ProgressSink {
public:
    void setStatus(const std::string &) override {}
    void setPercent(int) override {}
};
