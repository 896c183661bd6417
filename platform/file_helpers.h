// File-system steps shared inside the platform layer. Paths are UTF-8.
#pragma once

#include <string>
#include <sys/stat.h>

namespace vorn::platform {

// The folder part of a path, ending with '/'; "./" for a bare name.
std::string folderOf(const std::string &path);

// Reads a whole file; false when it cannot be opened or read.
bool readWholeFile(const std::string &path, std::string &bytes);

// Creates a private, empty file with a fresh name in the folder of path, so
// that it can be filled and then renamed over path in one step. Returns its
// descriptor (name in tempName), or -1 with errno set. The name starts with
// partialFilePrefix().
int createFileBeside(const std::string &path, std::string &tempName);

// The start of every name createFileBeside makes: ".vorn-partial-", followed by
// the tag that setTemporaryTag gave this process and a '-' when it has one.
// A run that can be killed tags its temporary files with its own identity, so
// that the run finishing its recovery removes exactly the names it could have
// left, and nobody else's.
std::string partialFilePrefix();
void setTemporaryTag(const std::string &tag);

// What a copy keeps of its source besides the bytes and permission bits.
struct CopyKeeps {
    bool owner = false; // only root may give a file to someone else
    bool times = false; // access and modification times
};

struct BesideCopy {
    int error = 0;        // 0, or the errno of the failure
    bool created = false; // false: no copy could be made there at all
    std::string name;     // the finished copy (closed) when error is 0
};

// Copies the open regular file `source` (`st` its status) into a new private
// file beside `destination`, to be renamed over it in one step, so that the
// destination is never seen half-written. On failure nothing is left behind;
// `created` then tells a copy that could not be started (no new name can be
// made in that folder, or the owner cannot be kept) from one cut short.
BesideCopy copyBeside(int source, const struct stat &st, const std::string &destination,
                      CopyKeeps keeps);

} // namespace vorn::platform
