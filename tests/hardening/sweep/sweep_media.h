#pragma once
// The two media the sweep installs from, made once per run in a folder of its own:
//   a/  the sample medium, its programs without debug information (the uninstaller
//       copy of setup lands in every sandbox, which is copied and read for every case);
//   b/  the next version, for the upgrade: made by package-medium from the sample
//       payload with Version= one higher, bin/change changed, doc/notes.txt added and
//       the 16x16 icon dropped.

#include <QString>
#include <optional>

namespace vorn::sweep {

struct SweepMedia {
    QString a, b; // each ending with '/'
};

// folder ends with '/'; nullopt with the reason in *error.
std::optional<SweepMedia> prepareMedia(const QString &folder, QString *error);

// A listing of a medium (names, sizes, modification times): setup must never write
// into its medium, and a listing shows it without reading every byte.
QString mediumListing(const QString &medium);

} // namespace vorn::sweep
