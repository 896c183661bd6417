// Per-payload setup of a benchmark (compressed forms, folders, ...), built on
// first use so that a filtered run prepares only what it measures, and kept
// for the summary printed after the run.
#pragma once

#include "bench_payloads.h"

#include <cstdint>
#include <map>
#include <vector>

template <class T> class PayloadCache {
public:
    using Build = T (*)(const std::vector<uint8_t> &data);

    explicit PayloadCache(Build build) : build_(build) {}

    // The value built from the payload of `kind`, building it on the first call.
    const T &operator()(BenchPayload kind) {
        auto it = built_.find(kind);
        if (it == built_.end()) it = built_.emplace(kind, build_(benchPayloadBytes(kind))).first;
        return it->second;
    }

    // Every value built so far, in payload order.
    const std::map<BenchPayload, T> &built() const { return built_; }

private:
    Build build_;
    std::map<BenchPayload, T> built_;
};
