// Host callbacks for the cabinet fuzz targets. Memory comes from the current
// MemoryFs through a guard that aborts on any single request above the
// largest allocation a cabinet may need, so that the fuzzer reports it as a
// finding. Output files opened with openSink() swallow their bytes: a small
// input may declare gigabytes of output, and only the decoding matters here.
#pragma once

#include "cab_reader.h"
#include "decompressor.h"
#include "memory_fs.h"

#include <cstddef>
#include <cstdint>

namespace fuzzhost {

// The largest allocation a cabinet may cause: the 2 MB windows of Quantum and
// LZX with their tables, the reader's buffers. Anything above is a fault.
constexpr uint32_t kAllocationLimit = 8u << 20;

void *guardedAlloc(uint32_t size);

// Allocation faults on demand: requests of exactly failSize bytes fail, and of
// requests of exactly budgetSize bytes only the first `budget` succeed (0
// disables either). The Quantum fuzzer uses them to make its window spill
// and to keep only a few of its pages in memory.
struct AllocationRule {
    uint32_t failSize = 0;
    uint32_t budgetSize = 0;
    uint32_t budget = 0;
};
void setAllocationRule(const AllocationRule &rule);

int open(const char *path, int flags, int mode);
int32_t read(int handle, void *buffer, uint32_t count);
int32_t write(int handle, const void *buffer, uint32_t count);
int close(int handle);
int64_t seek(int handle, int64_t offset, int origin);
const DecompressorFiles *files();

// A write-only handle that discards its bytes; close it with close().
int openSink();

// Probes the named cabinet of fs with CabIsCabinet and unpacks it, with a
// fresh reader context over these callbacks, frees the context, and aborts (a finding) when any
// memory or file handle is left behind, whatever the outcome of the unpack. It does so twice:
// reading the cabinets, and using their bytes where they lie (MemoryFs views).
void unpackAndCheck(MemoryFs &fs, const char *cabinet, CabNotifyFn notify);

// Reads a little-endian 16-bit value and advances; 0 past the end.
uint16_t take16(const uint8_t *&data, size_t &size);

} // namespace fuzzhost
