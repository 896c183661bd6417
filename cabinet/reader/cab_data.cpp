// The data handle as a byte source. Folder entries and block headers are
// copied out of it; block data is used where it lies, so that a block costs
// no copy of its own.
//
// Two sources, chosen per cabinet at the first seek of its data handle:
// - viewed: a host that holds the handle's bytes in memory (the fendra tool
//   maps its cabinets) shows them, and the window is simply a part of what it
//   shows. No byte is copied at all. Such bytes may turn out unreadable after
//   use (a mapped file that shrinks reads as zeros from then on), so the
//   reader asks the host (dataIntact) after using them and before trusting
//   anything derived from them: a header, a checksum, decoded output;
// - read: the handle is read ahead into a 256 KB window, one read serving
//   several blocks. This is what the library does: it runs inside other
//   programs, and may not take over their SIGBUS handling, which viewing a
//   mapped file needs.
#include "cab_context.h"

#include <cstring>

namespace {

// Many blocks per read, and small enough to stay in the processor's cache
// while the blocks in it are checked, decoded and written.
constexpr uint32_t kDataWindow = 256 * 1024;

// No page is smaller: touching one byte in every this many touches them all.
constexpr uint32_t kSmallestPage = 4096;

bool notHeld(CabContext *ctx) {
    return fail(ctx, cabErrCorruptCabinet);
}

// Shows count bytes from dataAt through the host's view.
bool viewWindow(CabContext *ctx, uint32_t count) {
    uint32_t available = 0;
    const uint8_t *bytes = ctx->views->view(ctx->dataHandle, ctx->dataAt, count, &available);
    if (!bytes || available < count) return notHeld(ctx);
    ctx->windowBytes = bytes;
    ctx->windowStart = ctx->dataAt;
    ctx->windowFill = available;
    return true;
}

// Makes the read window hold count bytes from dataAt: what it holds of them
// moves to its start and the rest is read.
bool readWindow(CabContext *ctx, uint32_t count) {
    if (count > kDataWindow) return notHeld(ctx);
    const uint32_t offset = uint32_t(ctx->dataAt - ctx->windowStart);
    const uint32_t kept = ctx->windowFill - offset;
    std::memmove(ctx->window, ctx->window + offset, kept);
    ctx->windowStart = ctx->dataAt;
    ctx->windowFill = kept;
    while (ctx->windowFill < count) {
        const int32_t n = ctx->read(ctx->dataHandle, ctx->window + ctx->windowFill,
                                    kDataWindow - ctx->windowFill);
        if (n <= 0) return notHeld(ctx);
        ctx->windowFill += uint32_t(n);
    }
    return true;
}

bool windowHolds(CabContext *ctx, uint32_t count) {
    if (ctx->dataAt >= ctx->windowStart &&
        ctx->dataAt - ctx->windowStart + count <= ctx->windowFill)
        return true;
    return ctx->viewing ? viewWindow(ctx, count) : readWindow(ctx, count);
}

// Views the handle when the host can show it, else reads it.
bool chooseSource(CabContext *ctx) {
    ctx->sourceChosen = true;
    uint32_t available = 0;
    ctx->viewing = ctx->views && ctx->views->view(ctx->dataHandle, 0, 0, &available);
    if (ctx->viewing || ctx->window) return true;
    ctx->window = static_cast<uint8_t *>(ctx->alloc(kDataWindow));
    return ctx->window || fail(ctx, cabErrAllocFail);
}

} // namespace

void CabSetViews(CabContext *ctx, const CabViewCallbacks *views) {
    ctx->views = views;
}

void forgetDataWindow(CabContext *ctx) {
    if (ctx->viewing) ctx->views->end(ctx->dataHandle);
    ctx->sourceChosen = ctx->viewing = false;
    ctx->windowStart = ctx->dataAt = 0;
    ctx->windowFill = 0;
    ctx->windowBytes = nullptr;
}

void freeDataWindow(CabContext *ctx) {
    if (ctx->window) ctx->free(ctx->window);
    ctx->window = nullptr;
}

bool dataSeek(CabContext *ctx, uint32_t position) {
    if (!ctx->sourceChosen && !chooseSource(ctx)) return false;
    if (ctx->viewing) {
        ctx->dataAt = position;
        return true;
    }
    // Within what the window holds (or at its end) no seek is needed.
    if (ctx->windowFill > 0 && position >= ctx->windowStart &&
        position <= ctx->windowStart + ctx->windowFill) {
        ctx->dataAt = position;
        return true;
    }
    if (ctx->seek(ctx->dataHandle, position, cabSeekSet) != position) return notHeld(ctx);
    ctx->windowStart = ctx->dataAt = position;
    ctx->windowFill = 0;
    ctx->windowBytes = ctx->window;
    return true;
}

const uint8_t *dataInPlace(CabContext *ctx, uint32_t count) {
    if (!windowHolds(ctx, count)) return nullptr;
    const uint8_t *data = ctx->windowBytes + (ctx->dataAt - ctx->windowStart);
    ctx->dataAt += count;
    return data;
}

bool dataRead(CabContext *ctx, void *buffer, uint32_t count) {
    const uint8_t *data = dataInPlace(ctx, count);
    if (!data) return false;
    std::memcpy(buffer, data, count);
    return dataIntact(ctx);
}

bool dataIntact(CabContext *ctx) {
    return !ctx->viewing || ctx->views->intact(ctx->dataHandle) ||
           fail(ctx, cabErrCorruptCabinet, cabDetailUnreadable);
}

bool writtenBytesIntact(CabContext *ctx, const uint8_t *bytes, uint32_t count) {
    if (!ctx->viewing) return true;
    // The kernel's own copy out of a view meets a missing page without a
    // signal (EFAULT); touching each page lets the host see it, so that a
    // cabinet cut short is not reported as an output that cannot be written.
    const volatile uint8_t *touched = bytes;
    for (uint32_t at = 0; at < count; at += kSmallestPage)
        (void)touched[at];
    if (count > 0) (void)touched[count - 1];
    return dataIntact(ctx);
}
