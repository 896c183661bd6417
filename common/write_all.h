// Writing a whole buffer to a file descriptor.
//
// write() may store fewer bytes than asked (a pipe, a signal, a nearly full
// disk) or be interrupted before it stores any; these helpers go on until the
// buffer is written or a write really fails.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace vorn::io {

// Writes `size` bytes at the file position. Returns the number of bytes
// written: `size`, or fewer when a write failed, with errno telling why (ENOSPC
// when the system stored nothing and gave no reason).
std::size_t writeAll(int fd, const void *data, std::size_t size);

// The same at `offset`, leaving the file position alone.
std::size_t writeAllAt(int fd, const void *data, std::size_t size, off_t offset);

} // namespace vorn::io
