#include "quantum_spill.h"

#include <algorithm>

namespace {

// The 6-byte name record the host receives: "*", a zero byte and the window
// size as a 32-bit little-endian number.
constexpr int kSpillOpenFlags = cabOpenBinary | cabOpenCreate | cabOpenReadWrite;
constexpr int kSpillOpenMode = cabModeRead | cabModeWrite;

void unlink(QuantumSpill &spill, QuantumPage *page) {
    (page->prev ? page->prev->next : spill.front) = page->next;
    (page->next ? page->next->prev : spill.back) = page->prev;
}

void pushFront(QuantumSpill &spill, QuantumPage *page) {
    page->prev = nullptr;
    page->next = spill.front;
    (spill.front ? spill.front->prev : spill.back) = page;
    spill.front = page;
}

bool seekTo(QuantumSpill &spill, uint32_t index) {
    const int64_t offset = int64_t(index) * kQuantumPageSize;
    return spill.files->seek(spill.file, offset, cabSeekSet) == offset;
}

// Writes a dirty page back and detaches its buffer. A page whose write fails
// is lost: it is no longer cached and not on disk, so later reads of it fail.
bool evict(QuantumSpill &spill, QuantumPage *page) {
    if (page->index < 0) return true;
    QuantumPageSlot &slot = spill.table[page->index];
    slot.page = nullptr;
    bool ok = true;
    if (page->dirty) {
        ok = seekTo(spill, page->index) &&
             spill.files->write(spill.file, page->data, kQuantumPageSize) == kQuantumPageSize;
        slot.onDisk = ok;
    }
    page->index = -1;
    page->dirty = false;
    return ok;
}

// Makes page `index` cached and most recently used. A page that is neither
// cached nor on disk can only be obtained for writing.
QuantumPage *obtain(QuantumSpill &spill, uint32_t index, bool forWriting) {
    QuantumPageSlot &slot = spill.table[index];
    QuantumPage *page = slot.page;
    if (page) {
        unlink(spill, page);
        pushFront(spill, page);
        page->dirty |= forWriting;
        return page;
    }
    // The least recently used buffer, but never the page being written: with
    // three buffers a match whose source and destination both cross a page
    // boundary would otherwise find the write page at the back.
    page = spill.back;
    if (page == spill.writePage) page = page->prev;
    if (!page) return nullptr;
    if (!evict(spill, page)) return nullptr;
    if (slot.onDisk) {
        if (!seekTo(spill, index) ||
            spill.files->read(spill.file, page->data, kQuantumPageSize) != kQuantumPageSize)
            return nullptr;
    } else if (!forWriting) {
        return nullptr; // never written
    }
    unlink(spill, page);
    pushFront(spill, page);
    page->index = static_cast<int32_t>(index);
    page->dirty = forWriting;
    slot.page = page;
    return page;
}

// Moves the write position to the start of the next page once the current
// one is full.
bool advanceIfFull(QuantumSpill &spill) {
    if (spill.writeOffset < kQuantumPageSize) return true;
    const uint32_t next = (uint32_t(spill.writePage->index) + 1) % spill.pageCount;
    QuantumPage *page = obtain(spill, next, true);
    if (!page) return false;
    spill.writePage = page;
    spill.writeOffset = 0;
    return true;
}

void freePages(QuantumSpill &spill, CabFreeFn free) {
    while (QuantumPage *page = spill.front) {
        spill.front = page->next;
        free(page);
    }
    spill.back = nullptr;
    if (spill.table) free(spill.table);
    spill.table = nullptr;
}

} // namespace

bool quantumSpillOpen(QuantumSpill &spill, uint32_t windowSize, CabAllocFn alloc, CabFreeFn free,
                      const DecompressorFiles *files) {
    spill = {};
    spill.file = -1;
    if (windowSize < kQuantumMinSpillWindow || !files || !files->open || !files->read ||
        !files->write || !files->close || !files->seek)
        return false;
    char name[6] = {'*', '\0'};
    for (int i = 0; i < 4; ++i)
        name[2 + i] = static_cast<char>(windowSize >> (8 * i));
    spill.files = files;
    spill.file = files->openScratch ? files->openScratch(windowSize)
                                    : files->open(name, kSpillOpenFlags, kSpillOpenMode);
    if (spill.file == -1) return false;
    spill.pageCount = windowSize / kQuantumPageSize;
    spill.table = static_cast<QuantumPageSlot *>(alloc(spill.pageCount * sizeof(QuantumPageSlot)));
    uint32_t buffers = 0;
    if (spill.table) {
        for (; buffers < spill.pageCount; ++buffers) {
            auto *page = static_cast<QuantumPage *>(alloc(sizeof(QuantumPage)));
            if (!page) break;
            pushFront(spill, page);
        }
    }
    if (buffers < kQuantumMinPages) {
        quantumSpillClose(spill, free);
        return false;
    }
    quantumSpillReset(spill);
    return true;
}

void quantumSpillClose(QuantumSpill &spill, CabFreeFn free) {
    freePages(spill, free);
    if (spill.file != -1) spill.files->close(spill.file);
    spill.file = -1;
}

void quantumSpillReset(QuantumSpill &spill) {
    for (QuantumPage *page = spill.front; page; page = page->next) {
        page->index = -1;
        page->dirty = false;
    }
    for (uint32_t i = 0; i < spill.pageCount; ++i)
        spill.table[i] = {nullptr, false};
    spill.writePage = nullptr;
    // Cannot fail: every buffer is free and page 0 is wanted for writing.
    spill.writePage = obtain(spill, 0, true);
    spill.writeOffset = 0;
}

bool quantumSpillPut(QuantumSpill &spill, uint8_t byte) {
    // A full page here means an earlier advance failed; try it again rather
    // than write past the buffer.
    if (!advanceIfFull(spill)) return false;
    spill.writePage->data[spill.writeOffset++] = byte;
    return advanceIfFull(spill);
}

bool quantumSpillCopy(QuantumSpill &spill, uint32_t source, uint32_t length, uint32_t windowMask,
                      uint8_t *output) {
    if (!advanceIfFull(spill)) return false;
    // Refresh the write page so that the source pages do not push it out.
    if (!obtain(spill, uint32_t(spill.writePage->index), false)) return false;
    while (length > 0) {
        const QuantumPage *from = obtain(spill, source / kQuantumPageSize, false);
        if (!from) return false;
        const uint32_t offset = source % kQuantumPageSize;
        const uint32_t piece =
            std::min({length, kQuantumPageSize - spill.writeOffset, kQuantumPageSize - offset});
        uint8_t *to = spill.writePage->data + spill.writeOffset;
        for (uint32_t i = 0; i < piece; ++i) {
            const uint8_t byte = from->data[offset + i];
            to[i] = byte;
            output[i] = byte;
        }
        output += piece;
        length -= piece;
        source = (source + piece) & windowMask;
        spill.writeOffset += piece;
        if (!advanceIfFull(spill)) return false;
    }
    return true;
}
