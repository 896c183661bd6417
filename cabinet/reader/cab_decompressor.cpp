// Dispatch of a folder's compression type to the stored copy or to the
// MSZIP, Quantum and LZX decompressors through one table of operations per
// method, and ownership of the block buffers.
#include "cab_context.h"

namespace {

int method(uint16_t type) {
    return type & 0x000F;
}
int windowBits(uint16_t type) {
    return (type >> 8) & 0x1F;
}

// What the reader needs of one compression method. create takes the folder's
// whole compression type and builds the method's configuration from it; a
// null handle makes it a size query.
struct MethodOps {
    int (*create)(const CabContext *ctx, uint16_t type, uint32_t *compressedSize, void **handle);
    int (*decompress)(void *handle, const uint8_t *input, uint32_t inputCount, uint8_t *output,
                      uint32_t *outputCount);
    int (*reset)(void *handle);
    int (*destroy)(void *handle);
    // MSZIP is asked for up to the buffer size and says what it produced;
    // Quantum and LZX are asked for exactly the block's uncompressed count.
    bool outputCountIsLimit;
};

int createMszip(const CabContext *ctx, uint16_t, uint32_t *compressedSize, void **handle) {
    uint32_t blockMax = kCabBlockMax;
    return MszipCreate(&blockMax, ctx->alloc, ctx->free, compressedSize, handle);
}

int createQuantum(const CabContext *ctx, uint16_t type, uint32_t *compressedSize, void **handle) {
    uint32_t blockMax = kCabBlockMax;
    QuantumConfig config{windowBits(type), ctx->processorType};
    return QuantumCreate(&blockMax, &config, ctx->alloc, ctx->free, compressedSize, handle,
                         &ctx->files);
}

int createLzx(const CabContext *ctx, uint16_t type, uint32_t *compressedSize, void **handle) {
    uint32_t blockMax = kCabBlockMax;
    LzxConfig config{1 << windowBits(type)};
    return LzxCreate(&blockMax, &config, ctx->alloc, ctx->free, compressedSize, handle,
                     &ctx->files);
}

constexpr MethodOps kMszipOps{createMszip, MszipDecompress, MszipReset, MszipDestroy, true};
constexpr MethodOps kQuantumOps{createQuantum, QuantumDecompress, QuantumReset, QuantumDestroy,
                                false};
constexpr MethodOps kLzxOps{createLzx, LzxDecompress, LzxReset, LzxDestroy, false};

// The operations of a type's method; nullptr for stored data, for no
// decompressor selected and for unknown methods.
const MethodOps *opsFor(uint16_t type) {
    switch (method(type)) {
    case cabMethodMszip:
        return &kMszipOps;
    case cabMethodQuantum:
        return &kQuantumOps;
    case cabMethodLzx:
        return &kLzxOps;
    default:
        return nullptr;
    }
}

void dropType(CabContext *ctx) {
    freeBlockBuffers(ctx);
    ctx->compressionType = cabMethodNone;
}

} // namespace

void freeBlockBuffers(CabContext *ctx) {
    if (ctx->uncompressed && ctx->uncompressed != ctx->compressed) ctx->free(ctx->uncompressed);
    if (ctx->compressed) ctx->free(ctx->compressed);
    ctx->compressed = ctx->uncompressed = nullptr;
}

bool releaseDecompressor(CabContext *ctx) {
    const MethodOps *ops = opsFor(ctx->compressionType);
    if (ops && ops->destroy(ctx->decompressor) != decOk) return false;
    ctx->decompressor = nullptr;
    freeBlockBuffers(ctx);
    return true;
}

bool resetDecompressor(CabContext *ctx) {
    const MethodOps *ops = opsFor(ctx->compressionType);
    return !ops || ops->reset(ctx->decompressor) == decOk || fail(ctx, cabErrDecompressFail);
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
    const MethodOps *ops = opsFor(type);
    if (!ops) {
        ctx->compressedSize = kCabBlockMax;
    } else if (ops->create(ctx, type, &ctx->compressedSize, nullptr) != decOk) {
        ctx->compressionType = cabMethodNone;
        return fail(ctx, cabErrDecompressFail);
    }
    ctx->compressed = static_cast<uint8_t *>(ctx->alloc(ctx->compressedSize));
    if (!ops) {
        // Stored data is its own output: no second buffer.
        ctx->uncompressed = ctx->compressed;
    } else if (ctx->compressed) {
        ctx->uncompressed = static_cast<uint8_t *>(ctx->alloc(ctx->uncompressedSize));
    }
    if (!ctx->uncompressed) {
        dropType(ctx);
        return fail(ctx, cabErrAllocFail);
    }
    if (!ops) return true;
    void *handle = nullptr;
    int rc = ops->create(ctx, type, &ctx->compressedSize, &handle);
    if (rc != decOk) {
        dropType(ctx);
        return fail(ctx, rc == decOutOfMemory ? cabErrAllocFail : cabErrDecompressFail);
    }
    ctx->decompressor = handle;
    return true;
}

bool decompressBlock(CabContext *ctx, uint32_t *produced) {
    const uint32_t inputCount = blockCompressed(ctx);
    const MethodOps *ops = opsFor(ctx->compressionType);
    if (!ops) {
        if (method(ctx->compressionType) != cabMethodStored) return fail(ctx, cabErrDecompressFail);
        // Stored bytes are their own output, wherever they lie.
        ctx->blockOutput = ctx->blockInput;
        *produced = inputCount;
        return true;
    }
    ctx->blockOutput = ctx->uncompressed;
    uint32_t count = ops->outputCountIsLimit ? ctx->uncompressedSize : blockUncompressed(ctx);
    if (ops->decompress(ctx->decompressor, ctx->blockInput, inputCount, ctx->uncompressed,
                        &count) != decOk)
        return fail(ctx, cabErrDecompressFail);
    *produced = count;
    return true;
}
