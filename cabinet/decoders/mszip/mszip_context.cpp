// The MSZIP decompressor behind the cabinet reader's decompressor interface.
#include "decompressor.h"
#include "mszip_block.h"

#include <new>

namespace {

// The extra input a block may need beyond its output size ("CK" and the
// deflate framing of stored data).
constexpr uint32_t kInputMargin = 12;

struct MszipContext {
    uint32_t signature; // kMszipSignature while alive, 0 once destroyed
    CabFreeFn free;
    uint32_t blockMax;
    mszip::DecoderState *state;
};

MszipContext *live(void *handle) {
    auto *context = static_cast<MszipContext *>(handle);
    return context && context->signature == kMszipSignature ? context : nullptr;
}

} // namespace

int MszipCreate(uint32_t *blockMax, CabAllocFn alloc, CabFreeFn free, uint32_t *inputBufferSize,
                void **handle) {
    if (!blockMax || !inputBufferSize) return decBadConfig;
    if (*blockMax == 0 || *blockMax > kCabBlockMax) *blockMax = kCabBlockMax;
    *inputBufferSize = *blockMax + kInputMargin;
    if (!handle) return decOk;

    *handle = nullptr;
    if (!alloc || !free) return decBadConfig;
    void *contextMemory = alloc(sizeof(MszipContext));
    if (!contextMemory) return decOutOfMemory;
    void *stateMemory = alloc(sizeof(mszip::DecoderState));
    if (!stateMemory) {
        free(contextMemory);
        return decOutOfMemory;
    }
    mszip::fixedTables(); // built once per process, before any block needs them
    auto *context = new (contextMemory)
        MszipContext{kMszipSignature, free, *blockMax, new (stateMemory) mszip::DecoderState{}};
    *handle = context;
    return decOk;
}

int MszipDecompress(void *handle, const uint8_t *input, uint32_t inputCount, uint8_t *output,
                    uint32_t *outputCount) {
    MszipContext *context = live(handle);
    if (!context) return decBadContext;
    if (inputCount > context->blockMax + kInputMargin) return decTooLarge;
    if (!outputCount || (!input && inputCount != 0) || (!output && *outputCount != 0))
        return decDataError;
    uint32_t limit = *outputCount < context->blockMax ? *outputCount : context->blockMax;
    uint32_t produced = 0;
    if (!mszip::decodeBlock(*context->state, input, inputCount, output, limit, &produced))
        return decDataError;
    *outputCount = produced;
    return decOk;
}

int MszipReset(void *handle) {
    MszipContext *context = live(handle);
    if (!context) return decBadContext;
    // The next block starts a new folder: nothing before it may be referred to.
    context->state->folderBytes = 0;
    return decOk;
}

int MszipDestroy(void *handle) {
    MszipContext *context = live(handle);
    if (!context) return decBadContext;
    CabFreeFn free = context->free;
    context->signature = 0;
    free(context->state);
    free(context);
    return decOk;
}
