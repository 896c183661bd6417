// Progress as one line on a terminal: the status text, a bar and the
// percentage, redrawn in place; the line is ended when the view goes away.
#pragma once

#include "progress_sink.h"

#include <cstdio>

class TerminalProgress : public ProgressSink {
public:
    explicit TerminalProgress(std::FILE *out = stderr, int width = 30) : out_(out), width_(width) {}
    ~TerminalProgress() override;

    void setStatus(const std::string &text) override;
    void setPercent(int percent) override;

    // The line as drawn (without the leading carriage return), for tests.
    std::string line() const;

private:
    void draw();
    std::FILE *out_;
    int width_;
    std::string status_;
    int percent_ = 0;
    bool drawn_ = false;
};
