#pragma once
// Copies a program onto the medium without its debug information: the build keeps
// its unstripped programs for debugging, while the medium carries only what runs.

#include <filesystem>
#include <string>

namespace vorn::packager {

struct ProgramCopy {
    bool ok = false;   // the file is on the medium (stripped or as it is)
    std::string note;  // why it was copied as it is, when strip could not be used
    std::string error; // why it is not on the medium, when !ok
};

// Writes `program` to `target` through `strip --strip-unneeded`; when strip cannot
// be started or refuses the file (a script, a file of another machine), the file is
// copied as it is and the note says so. The target keeps the program's permissions.
ProgramCopy copyProgramStripped(const std::filesystem::path &program,
                                const std::filesystem::path &target);

} // namespace vorn::packager
