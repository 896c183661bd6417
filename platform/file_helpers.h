// File-system steps shared inside the platform layer. Paths are UTF-8.
#pragma once

#include <string>

namespace vorn::platform {

// The folder part of a path, ending with '/'; "./" for a bare name.
std::string folderOf(const std::string &path);

// Reads a whole file; false when it cannot be opened or read.
bool readWholeFile(const std::string &path, std::string &bytes);

// Creates a private, empty file with a fresh name in the folder of path, so
// that it can be filled and then renamed over path in one step. Returns its
// descriptor (name in tempName), or -1 with errno set.
int createFileBeside(const std::string &path, std::string &tempName);

} // namespace vorn::platform
