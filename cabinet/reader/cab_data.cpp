// The data handle as a byte source, read ahead into a window. Folder entries
// and block headers are copied out of it; block data is used where it lies,
// so that a block costs no copy of its own and one read serves many blocks.
//
// The cabinet is read, not mapped: on this system mapping 200 MB and
// unmapping it cost as much as the copy that read makes, and a mapped file
// that another program truncates raises SIGBUS at the next touch.
#include "cab_context.h"

#include <cstring>

namespace {

// Many blocks per read, and small enough to stay in the processor's cache
// while the blocks in it are checked, decoded and written.
constexpr uint32_t kDataWindow = 256 * 1024;

// Makes the window hold count bytes from dataAt: what it holds of them moves
// to its start and the rest is read.
bool windowHolds(CabContext *ctx, uint32_t count) {
    const uint64_t offset = ctx->dataAt - ctx->windowStart;
    if (offset + count <= ctx->windowFill) return true;
    if (count > kDataWindow) return false;
    const uint32_t kept = uint32_t(ctx->windowFill - offset);
    std::memmove(ctx->window, ctx->window + offset, kept);
    ctx->windowStart = ctx->dataAt;
    ctx->windowFill = kept;
    while (ctx->windowFill < count) {
        const int32_t n = ctx->read(ctx->dataHandle, ctx->window + ctx->windowFill,
                                    kDataWindow - ctx->windowFill);
        if (n <= 0) return false;
        ctx->windowFill += uint32_t(n);
    }
    return true;
}

} // namespace

void forgetDataWindow(CabContext *ctx) {
    ctx->windowStart = ctx->dataAt = 0;
    ctx->windowFill = 0;
}

void freeDataWindow(CabContext *ctx) {
    if (ctx->window) ctx->free(ctx->window);
    ctx->window = nullptr;
}

bool dataSeek(CabContext *ctx, uint32_t position) {
    if (!ctx->window) {
        ctx->window = static_cast<uint8_t *>(ctx->alloc(kDataWindow));
        if (!ctx->window) return fail(ctx, cabErrAllocFail);
        ctx->windowFill = 0;
    }
    // Within what the window holds (or at its end) no seek is needed.
    if (ctx->windowFill > 0 && position >= ctx->windowStart &&
        position <= ctx->windowStart + ctx->windowFill) {
        ctx->dataAt = position;
        return true;
    }
    if (ctx->seek(ctx->dataHandle, position, cabSeekSet) != position)
        return fail(ctx, cabErrCorruptCabinet);
    ctx->windowStart = ctx->dataAt = position;
    ctx->windowFill = 0;
    return true;
}

const uint8_t *dataInPlace(CabContext *ctx, uint32_t count) {
    if (!windowHolds(ctx, count)) return nullptr;
    const uint8_t *data = ctx->window + (ctx->dataAt - ctx->windowStart);
    ctx->dataAt += count;
    return data;
}

bool dataRead(CabContext *ctx, void *buffer, uint32_t count) {
    const uint8_t *data = dataInPlace(ctx, count);
    if (!data) return false;
    std::memcpy(buffer, data, count);
    return true;
}
