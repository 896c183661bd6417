// Turning a file entry of a cabinet into a file below a destination folder:
// the entry's name made safe, the output path built within a size limit, its
// folders created, and the entry's date, time and read-only bit applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace outputfiles {

// The entry name with backslashes turned into '/'. Refused (false) when it is
// empty, absolute, starts with a drive ("C:"), or has an empty, "." or ".."
// component, so that nothing can be written outside the destination.
bool safeRelativeName(const char *entryName, std::string *relative);

// destination + ('/' unless it ends with one) + relative name; false when the
// result with its terminating zero would exceed limit bytes.
bool outputPath(const std::string &destination, const std::string &relative, size_t limit,
                std::string *path);

// Creates every folder on the way to the file at path (the file's own name
// excluded), ignoring failures such as folders that exist already.
void createFolders(const std::string &path);

// Opens path for writing: created when missing, truncated when it exists.
int openOutput(const std::string &path);

// The output file being written by an extraction: opened through open(),
// marked finished when the reader closes it, and removed by discard() when
// the extraction fails before it is complete, so that no partly written file
// looks finished.
class UnfinishedOutput {
public:
    // openOutput(path); on success path is the file being written.
    int open(const std::string &path, const std::string &entryName);
    // The file is complete (or none is being written).
    void finished() { path_.clear(); }
    // Removes the file being written, if any; true when there was one.
    bool discard();
    const std::string &path() const { return path_; }
    const std::string &entryName() const { return entryName_; }

private:
    std::string path_, entryName_;
};

// Splits a cabinet path at its last '/': the folder (with its '/', or empty)
// and the cabinet's file name.
void splitCabinetPath(const std::string &cabinetPath, std::string *folder, std::string *name);

// The MS-DOS date and time as local time in seconds since the epoch; false
// for fields out of range.
bool dosToUnixTime(uint16_t date, uint16_t time, int64_t *seconds);

// Sets the modification time (access time untouched) from the entry's date
// and time, and clears the write permission when the read-only attribute is
// set. Hidden, system and archive have no equivalent and are dropped.
// Failures are ignored: the file stays as written.
void stampFile(const std::string &path, uint16_t date, uint16_t time, uint16_t attributes);

} // namespace outputfiles
