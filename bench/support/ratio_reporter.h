// Console reporter that also keeps the CPU time of every run, so that a
// benchmark can print its throughput as a ratio to a peer measured in the
// same run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (!r.error_occurred) times_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    // How many times faster `mine` ran than `peer` (0 when either is missing).
    double ratio(const std::string &peer, const std::string &mine) const {
        const auto p = times_.find(peer), m = times_.find(mine);
        return p == times_.end() || m == times_.end() ? 0.0 : p->second / m->second;
    }

private:
    std::map<std::string, double> times_;
};
