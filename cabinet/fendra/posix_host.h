// The reader's host callbacks on the C heap and POSIX file descriptors. Open
// flags and modes in the cabinet convention are mapped to their POSIX
// counterparts. The Quantum decoder's scratch file, an anonymous file that
// disappears when closed, is given through the typed openScratchFile; the
// name "*" (followed by a zero byte and the window size) asks open for the
// same, for callers that use only the seven callbacks. Only regular files are opened, and
// never in a way that blocks.
#pragma once

#include "cab_callbacks.h"
#include "cab_reader.h"

#include <cstdint>

namespace posixhost {

void *alloc(uint32_t size);
void release(void *memory);
int open(const char *path, int flags, int mode);
int32_t read(int handle, void *buffer, uint32_t count);
int32_t write(int handle, const void *buffer, uint32_t count);
int close(int handle);
int64_t seek(int handle, int64_t offset, int origin);

// A reader context over these callbacks (processor type 1), with writes and
// closes going to writeFn and closeFn, and the typed scratch file; nullptr on
// failure.
CabContext *makeContext(CabError *error, CabWriteFn writeFn = write, CabCloseFn closeFn = close);

// Open flags and permission bits in POSIX terms.
int posixFlags(int cabFlags);
unsigned posixMode(int cabMode);

// An anonymous read-write file in TMPDIR (or /tmp) for a window of the given
// size: O_TMPFILE where the file system has it, else a unique file removed at
// once. -1 on failure.
int openScratchFile(uint32_t windowSize);

} // namespace posixhost
