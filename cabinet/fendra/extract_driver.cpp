/*
 * Runs one extraction session with the library's options, showing the start status first and
 * carrying the bar's percentage from each run into the next.
 */
#include "extract_driver.h"

ExtractOptions ExtractDriver::libraryOptions(int percentage) {
    ExtractOptions options;
    options.followWholeSet = false;
    options.pathLimit = kPathLimit;
    options.statusPrefix = "Fendra File: ";
    options.initialPercentage = percentage;
    options.libraryMessages = true;
    return options;
}

bool ExtractDriver::run(const std::string &cabinetPath, const std::string &destination) {
    return run(cabinetPath, destination, libraryOptions(percentage_));
}

bool ExtractDriver::run(const std::string &cabinetPath, const std::string &destination,
                        ExtractOptions options) {
    // The driver's kept percentage overrides whatever the caller's options hold, so the bar
    // resumes where the previous call stopped.
    options.initialPercentage = percentage_;
    sink_.setStatus(kStartStatus);
    ExtractSession session(std::move(options), sink_);
    const bool ok = session.run(cabinetPath, destination).ok;
    // Kept so the next run starts from this percentage.
    total_ = int64_t(session.total());
    percentage_ = session.percentage();
    return ok;
}
