// Making and freeing reader contexts, the cabinet test, and small helpers.
#include "cab_context.h"

#include <cstring>
#include <initializer_list>

// Fills all three error fields and returns false.
bool fail(CabContext *ctx, int code, int32_t detail) {
    ctx->error->code = code;
    ctx->error->detail = detail;
    ctx->error->errorSet = 1;
    return false;
}

bool readFull(CabContext *ctx, int handle, void *buffer, uint32_t count) {
    uint8_t *out = static_cast<uint8_t *>(buffer);
    uint32_t done = 0;
    while (done < count) {
        int32_t n = ctx->read(handle, out + done, count - done);
        // A read of zero or less ends with false, so a cabinet that ends early fails instead of
        // looping forever.
        if (n <= 0) return false;
        done += uint32_t(n);
    }
    return true;
}

CabContext *CabMakeContext(CabAllocFn alloc, CabFreeFn free, CabOpenFn open, CabReadFn read,
                           CabWriteFn write, CabCloseFn close, CabSeekFn seek,
                           int32_t processorType, CabError *error) {
    // Without a context, fail cannot be used, so the error is filled in directly.
    auto *ctx = static_cast<CabContext *>(alloc(sizeof(CabContext)));
    if (!ctx) {
        error->code = cabErrAllocFail;
        error->detail = 0;
        error->errorSet = 1;
        return nullptr;
    }
    // Zeroing leaves every pointer null and every count zero; the lines below set only the fields
    // whose empty state is not zero.
    std::memset(ctx, 0, sizeof *ctx);
    ctx->error = error;
    ctx->alloc = alloc;
    ctx->free = free;
    ctx->open = open;
    ctx->read = read;
    ctx->write = write;
    ctx->close = close;
    ctx->seek = seek;
    // openScratch stays null until CabSetScratchFile, so decompressors ask for scratch through
    // open by the name "*".
    ctx->files = {open, read, write, close, seek, nullptr};
    ctx->processorType = processorType;
    // -1 marks each handle as closed, because 0 is a valid handle.
    ctx->headerHandle = ctx->dataHandle = ctx->outputHandle = -1;
    ctx->headerReserveKnown = false;
    // The 0xFFFF marker is used only for these two sizes; the header reserve has its own known
    // flag.
    ctx->folderEntrySize = ctx->blockHeaderSize = kSizeUnknown;
    ctx->compressionType = cabMethodNone;
    ctx->currentFolder = kNoFolder;
    return ctx;
}

void CabSetScratchFile(CabContext *ctx, CabOpenScratchFn openScratch) {
    ctx->files.openScratch = openScratch;
}

int CabIsCabinet(CabContext *ctx, int handle, CabinetInfo *info) {
    uint8_t header[cabfmt::kHeaderSize];
    // Reads the fixed header at the handle's current position. Returns 0 with no error for a file
    // that is not a cabinet, 0 with an error for an unknown version, and 1 otherwise.
    if (!readFull(ctx, handle, header, sizeof header)) return 0;
    if (std::memcmp(header, "MSCF", 4) != 0) return 0;
    uint16_t version = cabfmt::get16(header + cabfmt::kOffVersion);
    if (version != cabfmt::kVersion) {
        fail(ctx, cabErrUnknownVersion, version);
        return 0;
    }
    uint16_t flags = cabfmt::get16(header + cabfmt::kOffFlags);
    info->cabinetSize = cabfmt::get32(header + cabfmt::kOffCabinetSize);
    info->folderCount = cabfmt::get16(header + cabfmt::kOffFolderCount);
    info->fileCount = cabfmt::get16(header + cabfmt::kOffFileCount);
    info->setId = cabfmt::get16(header + cabfmt::kOffSetId);
    info->cabinetIndex = cabfmt::get16(header + cabfmt::kOffCabinetIndex);
    info->hasReserve = (flags & cabfmt::kFlagReserve) ? 1 : 0;
    info->hasPrevious = flags & cabfmt::kFlagPrevious;
    info->hasNext = flags & cabfmt::kFlagNext;
    return 1;
}

int CabFreeContext(CabContext *ctx) {
    // A null context is accepted and counts as success.
    if (!ctx) return 1;
    releaseDecompressor(ctx);
    ctx->compressionType = cabMethodNone;
    // A decompressor that failed to destroy leaves its buffers; free them too.
    freeBlockBuffers(ctx);
    for (uint8_t *buffer : {ctx->headerReserve, ctx->folderEntry, ctx->blockHeader})
        if (buffer) ctx->free(buffer);
    closeCabinet(ctx);
    freeDataWindow(ctx);
    // The context is freed last, because the steps above still use its callbacks and fields.
    ctx->free(ctx);
    return 1;
}
