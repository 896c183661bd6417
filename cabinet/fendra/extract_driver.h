// The two-pass extraction behind Fendra: a counting pass that adds up the
// sizes of all files (skipping every file, so nothing is decompressed) and an
// extracting pass that writes them below the destination, showing the share
// of bytes begun so far before each file. Display-free: progress goes to a
// ProgressSink.
#pragma once

#include "output_files.h"
#include "progress_sink.h"

#include <cstdint>
#include <string>

struct CabNotification;

class ExtractDriver {
public:
    // Status line shown while the cabinet is opened and counted.
    static constexpr const char *kStartStatus = "正在解压文件...";
    // Buffer limits in bytes, with the terminating zero.
    static constexpr size_t kPathLimit = 256;

    // percentage: the value shown before the next file; the library keeps it
    // from one call to the next, as the original dialog did.
    ExtractDriver(ProgressSink &sink, int percentage = 0) : sink_(sink), percentage_(percentage) {}

    // What the dialog's first tick does: the counting pass, then the
    // extracting pass; true when the extracting pass succeeded.
    bool run(const std::string &cabinetPath, const std::string &destination);

    // One pass over the cabinet; extracting false only adds up the sizes.
    bool runPass(bool extracting);

    int64_t total() const { return total_; }
    int64_t running() const { return running_; }
    int percentage() const { return percentage_; }

private:
    static int notify(int kind, CabNotification *note);
    int copyFile(const CabNotification &note);
    int closeFile(const CabNotification &note);

    ProgressSink &sink_;
    std::string cabinetPath_, destination_;
    bool extracting_ = false;
    outputfiles::UnfinishedOutput output_;
    int64_t total_ = 0;
    int64_t running_ = 0;
    int percentage_;
};
