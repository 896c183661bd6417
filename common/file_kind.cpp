/*
 * Turns mode bits into a printable file kind for messages.
 */
#include "file_kind.h"

#include <sys/stat.h>

namespace vorn {

const char *specialFileKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    // Regular files and folders also land here.
    return "a special file";
}

} // namespace vorn
