// `fendra create`: collects the files, reads them, has the cabinet writer
// build one cabinet or a set of cabinets no larger than a limit, and writes
// them as NAME.cab, NAME2.cab, NAME3.cab... beside each other.
//
// The writer works in memory: every input byte and the compressed cabinets
// are held at once. Inputs are therefore limited to maxInput bytes in all,
// checked before anything is read, so that a big tree is refused with a
// message instead of exhausting memory, and again while reading: a file that
// grew since is read only as far as the limit allows, and then refused.
#pragma once

#include "create_sources.h"
#include "progress_sink.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint64_t kMaxCreateInput = uint64_t(1) << 30; // 1 GiB
// Every entry fits the format's 32-bit size within the limit.
static_assert(kMaxCreateInput < UINT32_MAX);

struct CreateOptions {
    std::string cabinet; // path of the first (or only) cabinet
    std::vector<std::string> paths;
    uint16_t compressionType = 1; // MSZIP
    uint32_t maxCabinetSize = 0;  // 0: one cabinet, however large
    SourceOptions sources;
    uint64_t maxInput = kMaxCreateInput; // bytes read in all, at most
};

struct CreateResult {
    bool ok = false;
    std::vector<std::string> problems; // on failure: one line each, naming the file
    std::vector<std::string> cabinets; // paths written, in set order
    uint64_t files = 0, bytes = 0;
};

CreateResult createCabinet(const CreateOptions &options, ProgressSink &progress);

// The path of the index-th cabinet (from 0) of the set whose first cabinet is
// firstPath: "out/data.cab", "out/data2.cab", "out/data3.cab"...
std::string setMemberPath(const std::string &firstPath, size_t index);
