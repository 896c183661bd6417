// Names and times of file entries turned into their POSIX counterparts: the
// entry's name made safe, the output path built within a size limit, the
// cabinet path split, and the MS-DOS date and time converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace outputfiles {

// The entry name with backslashes turned into '/'. Refused (false, with the
// reason in *why when why is given) when it is empty, absolute, starts with a
// drive ("C:"), or has an empty, "." or ".." component, so that nothing can
// be written outside the destination or under a name other than its own.
bool safeRelativeName(const char *entryName, std::string *relative, const char **why = nullptr);

// destination + ('/' unless it ends with one) + relative name; false when the
// result with its terminating zero would exceed limit bytes.
bool outputPath(const std::string &destination, const std::string &relative, size_t limit,
                std::string *path);

// Splits a cabinet path at its last '/': the folder (with its '/', or empty)
// and the cabinet's file name.
void splitCabinetPath(const std::string &cabinetPath, std::string *folder, std::string *name);

// The MS-DOS date and time as local time in seconds since the epoch; false
// for fields out of range.
bool dosToUnixTime(uint16_t date, uint16_t time, int64_t *seconds);

} // namespace outputfiles
