/*
 * Explains a failed cabinet open; each reason ends in the reader's not-found code.
 */
#include "file_kind.h"

#include "common/file_kind.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

std::string cabinetOpenFailure(const std::string &path, int openError) {
    const std::string code = " (cabErrCabinetNotFound)";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::string("cannot be opened: ") + std::strerror(errno) + code;
    if (S_ISDIR(st.st_mode)) return "is a folder, not a cabinet file" + code;
    if (!S_ISREG(st.st_mode))
        return std::string("is ") + vorn::specialFileKind(st.st_mode) +
               ", not a regular file; cabinets are read only from regular files" + code;
    // A regular file is there, so the failed open's own errno, not stat's, explains it.
    return std::string("cannot be opened: ") + std::strerror(openError) + code;
}
