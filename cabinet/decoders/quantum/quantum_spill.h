// Disk-backed window of the Quantum decoder. When the W-byte window cannot be
// allocated, the window lives in a spill file obtained from the host (the
// name "*"), split into pages of 4096 bytes, of which between 3 and all are
// cached in memory in most-recently-used order. Page k lives at offset
// k * 4096 of the file.
#pragma once

#include "decompressor.h"

#include <cstdint>

constexpr uint32_t kQuantumPageSize = 4096;
// Spill mode needs at least this many cached pages: the write page and the
// source page of a match, plus one to evict.
constexpr uint32_t kQuantumMinPages = 3;
// Smaller windows are not paged: a window of 8 KB or less needs less memory
// than the three page buffers themselves (and its page count would not match
// the wrap of source positions).
constexpr uint32_t kQuantumMinSpillWindow = 16384;

struct QuantumPage {
    QuantumPage *prev; // towards the most recently used
    QuantumPage *next; // towards the least recently used
    int32_t index;     // page of the window held, or -1
    bool dirty;        // changed since read from or written to the file
    uint8_t data[kQuantumPageSize];
};

struct QuantumPageSlot {
    QuantumPage *page; // cached buffer or nullptr
    bool onDisk;       // the page has been written to the spill file
};

struct QuantumSpill {
    const DecompressorFiles *files;
    int file; // -1 when closed
    uint32_t pageCount;
    QuantumPageSlot *table;
    QuantumPage *front; // most recently used
    QuantumPage *back;  // least recently used
    QuantumPage *writePage;
    uint32_t writeOffset;
};

// Opens the spill file and allocates the page table and 3 to P page buffers.
// On failure nothing stays allocated or open and false is returned.
bool quantumSpillOpen(QuantumSpill &spill, uint32_t windowSize, CabAllocFn alloc, CabFreeFn free,
                      const DecompressorFiles *files);

// Frees the page table and buffers and closes the spill file.
void quantumSpillClose(QuantumSpill &spill, CabFreeFn free);

// Forgets every page (cached or on disk) and starts writing at page 0.
void quantumSpillReset(QuantumSpill &spill);

// Appends one byte at the write position; false on a spill-file failure.
bool quantumSpillPut(QuantumSpill &spill, uint8_t byte);

// Copies `length` bytes starting at window position `source` to the write
// position and to `output`, byte by byte so that overlapping copies repeat.
// False on a spill-file failure or a page that was never written.
bool quantumSpillCopy(QuantumSpill &spill, uint32_t source, uint32_t length, uint32_t windowMask,
                      uint8_t *output);
