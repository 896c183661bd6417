#include "file_kind.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

const char *specialFileKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "a special file";
}

std::string cabinetOpenFailure(const std::string &path, int openError) {
    const std::string code = " (cabErrCabinetNotFound)";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::string("cannot be opened: ") + std::strerror(errno) + code;
    if (S_ISDIR(st.st_mode)) return "is a folder, not a cabinet file" + code;
    if (!S_ISREG(st.st_mode))
        return std::string("is ") + specialFileKind(st.st_mode) +
               ", not a regular file; cabinets are read only from regular files" + code;
    return std::string("cannot be opened: ") + std::strerror(openError) + code;
}
