// Opening a path below a folder without following any symbolic link, for
// code that must not be led elsewhere by a link planted (or swapped in) on
// the way: every component is a real folder below the one given, and the
// last one is not a link either.
#pragma once

#include <string>

namespace vorn::io {

// Opens relative ('/'-separated, no ".." or absolute path) beneath the folder
// descriptor root with flags (O_NOFOLLOW and O_CLOEXEC are added): openat2
// with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it,
// otherwise one component at a time with O_NOFOLLOW. The descriptor, or -1
// with errno: ELOOP (or ENOTDIR) when a link stands on the way.
int openBeneath(int root, const std::string &relative, int flags);

} // namespace vorn::io
