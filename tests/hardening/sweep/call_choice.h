#pragma once
// Which calls of a run the sweep hits, out of the `total` that a clean run counted.
//
//   (default)           a sample for the suite: 9 calls evenly spread from the first to
//                       the last, and 3 more picked by a generator with a fixed seed per
//                       scenario and mode, so every run of the suite hits the same calls
//   VORN_SWEEP=full     every call
//   VORN_SWEEP_STRIDE=K every K-th call: 1, 1 + K, 1 + 2K, ...
//   VORN_SWEEP_AT=N,M   just these calls (to look at one case again)
// A sanitizer build (VORN_SWEEP_FIRST_CALL_ONLY) hits the first call only, unless one
// of these variables is set.

#include <QString>
#include <vector>

namespace vorn::sweep {

struct CallChoice {
    long stride = 0;          // 0: the sample
    std::vector<long> listed; // VORN_SWEEP_AT; when set, the others do not count

    static CallChoice fromEnvironment();
    QString describe() const;
    // The call numbers to hit, ascending; `seedName` names the scenario and mode.
    std::vector<long> calls(long total, const QString &seedName) const;
};

} // namespace vorn::sweep
