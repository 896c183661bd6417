// Dispatch of a folder's compression type to the stored copy or to the
// MSZIP, Quantum and LZX decompressors, and ownership of the block buffers.
#include "cab_context.h"

#include <cstring>

namespace {

int method(uint16_t type) {
    return type & 0x000F;
}
int windowBits(uint16_t type) {
    return (type >> 8) & 0x1F;
}

// Create for the current type; handle == nullptr makes it a size query.
int createFor(CabContext *ctx, uint32_t *compressedSize, void **handle) {
    uint32_t blockMax = kCabBlockMax;
    switch (method(ctx->compressionType)) {
    case cabMethodMszip:
        return MszipCreate(&blockMax, ctx->alloc, ctx->free, compressedSize, handle);
    case cabMethodQuantum: {
        QuantumConfig config{windowBits(ctx->compressionType), ctx->processorType};
        return QuantumCreate(&blockMax, &config, ctx->alloc, ctx->free, compressedSize, handle,
                             &ctx->files);
    }
    case cabMethodLzx: {
        LzxConfig config{1 << windowBits(ctx->compressionType)};
        return LzxCreate(&blockMax, &config, ctx->alloc, ctx->free, compressedSize, handle,
                         &ctx->files);
    }
    default:
        return decBadConfig;
    }
}

} // namespace

void freeBlockBuffers(CabContext *ctx) {
    if (ctx->uncompressed && ctx->uncompressed != ctx->compressed) ctx->free(ctx->uncompressed);
    if (ctx->compressed) ctx->free(ctx->compressed);
    ctx->compressed = ctx->uncompressed = nullptr;
}

namespace {

void freeBuffers(CabContext *ctx) {
    freeBlockBuffers(ctx);
}

} // namespace

bool releaseDecompressor(CabContext *ctx) {
    int rc = decOk;
    switch (method(ctx->compressionType)) {
    case cabMethodMszip:
        rc = MszipDestroy(ctx->decompressor);
        break;
    case cabMethodQuantum:
        rc = QuantumDestroy(ctx->decompressor);
        break;
    case cabMethodLzx:
        rc = LzxDestroy(ctx->decompressor);
        break;
    default:
        break;
    }
    if (rc != decOk) return false;
    ctx->decompressor = nullptr;
    freeBuffers(ctx);
    return true;
}

bool resetDecompressor(CabContext *ctx) {
    int rc = decOk;
    switch (method(ctx->compressionType)) {
    case cabMethodMszip:
        rc = MszipReset(ctx->decompressor);
        break;
    case cabMethodQuantum:
        rc = QuantumReset(ctx->decompressor);
        break;
    case cabMethodLzx:
        rc = LzxReset(ctx->decompressor);
        break;
    default:
        break;
    }
    return rc == decOk || fail(ctx, cabErrDecompressFail);
}

bool selectDecompressor(CabContext *ctx, uint16_t type) {
    if (type == ctx->compressionType && method(type) <= cabMethodLzx) return true;
    if (!releaseDecompressor(ctx)) return fail(ctx, cabErrDecompressFail);
    ctx->compressionType = type;
    ctx->uncompressedSize = kCabBlockMax;
    if (method(type) > cabMethodLzx) {
        ctx->compressionType = cabMethodNone;
        return fail(ctx, cabErrBadCompressionType);
    }
    if (method(type) == cabMethodStored) {
        ctx->compressedSize = kCabBlockMax;
    } else if (createFor(ctx, &ctx->compressedSize, nullptr) != decOk) {
        ctx->compressionType = cabMethodNone;
        return fail(ctx, cabErrDecompressFail);
    }
    ctx->compressed = static_cast<uint8_t *>(ctx->alloc(ctx->compressedSize));
    if (method(type) == cabMethodStored) {
        // Stored data is its own output: one buffer serves as both, which
        // spares a copy of every block.
        ctx->uncompressed = ctx->compressed;
    } else if (ctx->compressed) {
        ctx->uncompressed = static_cast<uint8_t *>(ctx->alloc(ctx->uncompressedSize));
    }
    if (!ctx->uncompressed) {
        freeBuffers(ctx);
        ctx->compressionType = cabMethodNone;
        return fail(ctx, cabErrAllocFail);
    }
    if (method(type) == cabMethodStored) return true;
    void *handle = nullptr;
    int rc = createFor(ctx, &ctx->compressedSize, &handle);
    if (rc != decOk) {
        freeBuffers(ctx);
        ctx->compressionType = cabMethodNone;
        return fail(ctx, rc == decOutOfMemory ? cabErrAllocFail : cabErrDecompressFail);
    }
    ctx->decompressor = handle;
    return true;
}

bool decompressBlock(CabContext *ctx, uint32_t *produced) {
    const uint32_t inputCount = blockCompressed(ctx);
    uint32_t count = blockUncompressed(ctx);
    int rc = decOk;
    switch (method(ctx->compressionType)) {
    case cabMethodStored:
        if (ctx->uncompressed != ctx->compressed)
            std::memcpy(ctx->uncompressed, ctx->compressed, inputCount);
        count = inputCount;
        break;
    case cabMethodMszip:
        count = ctx->uncompressedSize;
        rc = MszipDecompress(ctx->decompressor, ctx->compressed, inputCount, ctx->uncompressed,
                             &count);
        break;
    case cabMethodQuantum:
        rc = QuantumDecompress(ctx->decompressor, ctx->compressed, inputCount, ctx->uncompressed,
                               &count);
        break;
    case cabMethodLzx:
        rc = LzxDecompress(ctx->decompressor, ctx->compressed, inputCount, ctx->uncompressed,
                           &count);
        break;
    default:
        rc = decBadContext;
        break;
    }
    if (rc != decOk) return fail(ctx, cabErrDecompressFail);
    *produced = count;
    return true;
}
