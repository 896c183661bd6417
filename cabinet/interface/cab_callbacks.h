// Host services through which the cabinet reader and the decompressors reach
// memory and files. They never call the operating system themselves, so the
// same code runs on real files, on memory (tests, fuzzers) or anything else.
#pragma once

#include <cstdint>

// Allocates size bytes; nullptr when memory is short.
typedef void *(*CabAllocFn)(uint32_t size);
// Releases what the allocate callback gave.
typedef void (*CabFreeFn)(void *memory);
// Opens path with flags and mode in the open convention below; a handle or -1.
typedef int (*CabOpenFn)(const char *path, int flags, int mode);
// Reads up to count bytes; the number read, or -1.
typedef int32_t (*CabReadFn)(int handle, void *buffer, uint32_t count);
// Writes count bytes; the number written (anything else is an error).
typedef int32_t (*CabWriteFn)(int handle, const void *buffer, uint32_t count);
// Closes a handle; 0 on success.
typedef int (*CabCloseFn)(int handle);
// Moves to offset from the start (origin 0) or the current position
// (origin 1); the new position or -1.
typedef int64_t (*CabSeekFn)(int handle, int64_t offset, int origin);

// Open flags, in the run-time library convention that cabinet hosts
// traditionally use; a host maps them to its own file API.
enum CabOpenFlags : int {
    cabOpenReadOnly = 0x0000,
    cabOpenWriteOnly = 0x0001,
    cabOpenReadWrite = 0x0002,
    cabOpenAppend = 0x0008,
    cabOpenRandom = 0x0010,
    cabOpenSequential = 0x0020,
    cabOpenTemporary = 0x0040,
    cabOpenCreate = 0x0100,
    cabOpenTruncate = 0x0200,
    cabOpenExclusive = 0x0400,
    cabOpenText = 0x4000,
    cabOpenBinary = 0x8000,
};

// Permission bits of the mode argument.
enum CabOpenMode : int {
    cabModeWrite = 0x0080,
    cabModeRead = 0x0100,
};

// Origins for the seek callback.
enum CabSeekOrigin : int {
    cabSeekSet = 0,
    cabSeekCurrent = 1,
};
