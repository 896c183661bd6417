#pragma once
// The project's version, one number for every program of the tree. It comes from
// CMake's project() VERSION, compiled into program_version.cpp alone, so that a new
// version rebuilds one file.

#include <string>
#include <string_view>

namespace vorn {

// "1.0": the project's version.
const char *projectVersion();

// The line that `PROGRAM --version` prints, without its line end:
// "fendra (VornTest) 1.0".
std::string versionLine(std::string_view program);

} // namespace vorn
