// Where an extraction shows its progress and says what went wrong: the
// dialog, a line on a terminal, or nothing. Views implement this; the
// extraction knows no widgets and never prints.
#pragma once

#include <string>

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // The status line (UTF-8).
    virtual void setStatus(const std::string &text) = 0;
    // The bar's position, 0 to 100.
    virtual void setPercent(int percent) = 0;
    // One message about a failure ("data.cab: ..."), to show or log.
    virtual void report(const std::string &) {}
};

// Shows nothing.
class NullProgress : public ProgressSink {
public:
    void setStatus(const std::string &) override {}
    void setPercent(int) override {}
};
