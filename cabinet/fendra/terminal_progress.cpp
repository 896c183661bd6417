#include "terminal_progress.h"

#include <algorithm>

namespace {
// Status texts longer than this are cut at the start, keeping the file name.
constexpr size_t kStatusColumns = 40;

// Keeps the last `columns` characters of UTF-8 text (whole characters).
std::string tail(const std::string &text, size_t columns) {
    size_t chars = 0;
    size_t at = text.size();
    while (at > 0 && chars < columns) {
        --at;
        if ((uint8_t(text[at]) & 0xC0) != 0x80) ++chars;
    }
    return at == 0 ? text : "..." + text.substr(at);
}
} // namespace

TerminalProgress::~TerminalProgress() {
    if (drawn_) {
        std::fputc('\n', out_);
        std::fflush(out_);
    }
}

void TerminalProgress::setStatus(const std::string &text) {
    status_ = text;
    draw();
}

void TerminalProgress::setPercent(int percent) {
    percent_ = std::clamp(percent, 0, 100);
    draw();
}

std::string TerminalProgress::line() const {
    int filled = percent_ * width_ / 100;
    std::string bar(size_t(filled), '#');
    bar.append(size_t(width_ - filled), '-');
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", percent_);
    return "[" + bar + "] " + percent + " " + tail(status_, kStatusColumns);
}

void TerminalProgress::draw() {
    std::fprintf(out_, "\r\033[K%s", line().c_str());
    std::fflush(out_);
    drawn_ = true;
}
