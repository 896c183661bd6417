// The extraction behind the exported Fendra: an extraction session with the
// library's own limits and behaviour. It extracts what begins in the given
// cabinet (following files that run on into the next cabinets), builds output
// paths within 256 bytes, shows "Fendra File: <name>" and the share of bytes
// begun before each file, keeps the bar's value from one call to the next,
// and reports a missing cabinet or a file that is not a cabinet with its two
// fixed texts. Every message goes to the ProgressSink; nothing is printed.
#pragma once

#include "extract_session.h"
#include "progress_sink.h"

#include <cstdint>
#include <string>

class ExtractDriver {
public:
    // Status line shown while the cabinet is opened and counted.
    static constexpr const char *kStartStatus = "正在解压文件...";
    // Longest output path in bytes, with the terminating zero.
    static constexpr size_t kPathLimit = 256;

    // percentage: the value shown before the next file; the library keeps it
    // from one call to the next, as the original dialog did.
    ExtractDriver(ProgressSink &sink, int percentage = 0) : sink_(sink), percentage_(percentage) {}

    // The library's options; freeSpace may be replaced (tests).
    static ExtractOptions libraryOptions(int percentage);

    // The counting pass, then the extracting pass; true when the extracting
    // pass succeeded and every file was written.
    bool run(const std::string &cabinetPath, const std::string &destination);
    // The same with other options (built from libraryOptions()).
    bool run(const std::string &cabinetPath, const std::string &destination,
             ExtractOptions options);

    int64_t total() const { return total_; }
    int percentage() const { return percentage_; }

private:
    ProgressSink &sink_;
    int64_t total_ = 0;
    int percentage_;
};
