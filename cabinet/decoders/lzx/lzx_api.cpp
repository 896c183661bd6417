// The LZX method behind the decompressor interface: create, decompress,
// reset and destroy over an `LDIC` context.
#include "decompressor.h"
#include "lzx_state.h"

#include <cstring>
#include <new>

namespace {

// Extra room for compressed input beyond the block maximum.
constexpr uint32_t kInputMargin = 6144;
// Windows must be powers of two from 32 KB to 2 MB.
constexpr uint32_t kMinWindow = 1u << 15;
constexpr uint32_t kMaxWindow = 1u << 21;

// Every member comes from the host's alloc. The signature marks the record as live for
// liveContext.
struct LzxContext {
    uint32_t signature;
    CabAllocFn alloc;
    CabFreeFn free;
    // The host's file services belong to the context record of every method;
    // LZX itself never opens a file.
    DecompressorFiles files;
    uint32_t blockMax;
    lzx::State *state;
};

// Null, or a record without the signature, gives null, and callers then return decBadContext.
LzxContext *liveContext(void *handle) {
    auto *context = static_cast<LzxContext *>(handle);
    return context && context->signature == kLzxSignature ? context : nullptr;
}

bool validWindow(const LzxConfig *config) {
    if (!config) return false;
    const uint32_t size = static_cast<uint32_t>(config->windowSize);
    // size & (size - 1) is zero only for a power of two; 0x30000 fails. windowMask relies on this.
    return size >= kMinWindow && size <= kMaxWindow && (size & (size - 1)) == 0;
}

} // namespace

int LzxCreate(uint32_t *blockMax, const LzxConfig *config, CabAllocFn alloc, CabFreeFn free,
              uint32_t *inputBufferSize, void **handle, const DecompressorFiles *files) {
    if (!blockMax) return decBadConfig;
    // Query mode: with a null handle only the input buffer size is reported. For example, blockMax
    // 32768 gives 38912.
    if (inputBufferSize) *inputBufferSize = *blockMax + kInputMargin;
    if (!handle) return decOk;
    *handle = nullptr;
    // Window sizes the format cannot address are refused before anything is
    // allocated.
    if (!validWindow(config) || !alloc || !free) return decBadConfig;

    // Allocations run in the order context, state, window, and each failure frees everything
    // allocated before it.
    auto *context = static_cast<LzxContext *>(alloc(sizeof(LzxContext)));
    if (!context) return decOutOfMemory;
    void *stateMemory = alloc(sizeof(lzx::State));
    if (!stateMemory) {
        free(context);
        return decOutOfMemory;
    }
    // Placement new; LzxDestroy ends its life with an explicit destructor call.
    auto *state = new (stateMemory) lzx::State{};
    const uint32_t windowSize = static_cast<uint32_t>(config->windowSize);
    state->window = static_cast<uint8_t *>(alloc(windowSize));
    if (!state->window) {
        free(stateMemory);
        free(context);
        return decOutOfMemory;
    }
    state->windowSize = windowSize;
    state->windowMask = windowSize - 1;
    // The slot count fixes how many main-tree symbols each block reads.
    state->slotCount = lzx::slotCountForWindow(windowSize);
    lzx::resetState(*state);

    context->signature = kLzxSignature;
    context->alloc = alloc;
    context->free = free;
    // With a null files pointer, an empty record is stored.
    context->files = files ? *files : DecompressorFiles{};
    context->blockMax = *blockMax;
    context->state = state;
    *handle = context;
    return decOk;
}

int LzxDecompress(void *handle, const uint8_t *input, uint32_t inputCount, uint8_t *output,
                  uint32_t *outputCount) {
    LzxContext *context = liveContext(handle);
    if (!context) return decBadContext;
    lzx::State &state = *context->state;
    const uint32_t count = *outputCount;
    // The output must fit the block maximum and, in one piece, the window
    // space before the window end.
    if (count > context->blockMax || count > state.windowSize - state.windowPos) return decTooLarge;

    const uint32_t start = state.windowPos;
    const bool ok = lzx::decodeCall(state, input, inputCount, count);
    // Read after decodeCall because the first header sets e8FileSize. Only the first
    // kE8TranslatedCalls calls since a reset are translated.
    const bool translate = state.e8FileSize != 0 && state.callsSinceReset < lzx::kE8TranslatedCalls;
    ++state.callsSinceReset;
    if (!ok) {
        // A failed decode may stop at the window end; masking brings the position back inside the
        // window.
        state.windowPos &= state.windowMask;
        *outputCount = 0;
        return decDataError;
    }
    // The copy is taken before translation, so the window keeps untranslated bytes for later
    // matches.
    if (count) std::memcpy(output, state.window + start, count);
    // For example, 30000 + 2768 = 32768 wraps to 0.
    state.windowPos = (start + count) & state.windowMask;
    if (translate) {
        lzx::undoE8Translation(output, count, state.e8Position, state.e8FileSize);
        state.e8Position += count;
    }
    return decOk;
}

int LzxReset(void *handle) {
    LzxContext *context = liveContext(handle);
    if (!context) return decBadContext;
    // Buffers stay allocated; only the decoding state returns to the stream start.
    lzx::resetState(*context->state);
    return decOk;
}

int LzxDestroy(void *handle) {
    LzxContext *context = liveContext(handle);
    if (!context) return decBadContext;
    lzx::State *state = context->state;
    CabFreeFn free = context->free;
    free(state->window);
    // Cleared before the memory goes back, so liveContext refuses this record afterwards.
    context->signature = 0;
    state->~State();
    free(state);
    free(context);
    return decOk;
}
