#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace vorn::calc {

// Holds the one window of a kind: opening creates it (maximised) when there
// is none, otherwise brings the open one to the front. A closed window is
// deleted, so the next opening starts afresh.
class WindowSlot {
public:
    explicit WindowSlot(std::function<QWidget *()> factory) : factory_(std::move(factory)) {}

    QWidget *open();
    void close();
    // The open window, or nullptr.
    QWidget *window() const;

private:
    std::function<QWidget *()> factory_;
    QPointer<QWidget> window_;
};

} // namespace vorn::calc
