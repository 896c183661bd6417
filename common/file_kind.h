// The name of a kind of file that is neither a regular file nor a folder,
// for messages that say what stands at a path instead of what was expected.
#pragma once

#include <sys/types.h>

namespace vorn {

// "a FIFO", "a socket", "a character device", "a block device" or "a special
// file", for a mode that is neither a regular file nor a folder.
const char *specialFileKind(mode_t mode);

} // namespace vorn
