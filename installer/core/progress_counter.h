#pragma once
// The install run's progress: a counter that wraps back past 100, so the bar runs up
// and starts again from near 0.

#include <cstdint>

namespace vorn::setup {

class ProgressCounter {
public:
    uint32_t value() const { return value_; }
    void set(uint32_t value) { value_ = value; }
    // Adds k; when the counter is then above 100, 100 is taken off.
    uint32_t advance(uint32_t k) {
        value_ += k;
        if (value_ > 100) value_ -= 100;
        return value_;
    }

private:
    uint32_t value_ = 0;
};

} // namespace vorn::setup
