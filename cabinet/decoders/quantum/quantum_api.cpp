// The four operations of the Quantum decompressor: create, decompress,
// reset and destroy over a context that begins with the "QDIC" signature.
#include "decompressor.h"
#include "quantum_context.h"
#include "quantum_tables.h"

#include <cstring>

namespace {

// Compressed input may exceed the block's output by this margin.
constexpr uint32_t kQuantumInputMargin = 10240;

// Returns the handle as a context only when it is non-null and still carries kQuantumSignature;
// otherwise nullptr, which every entry point turns into decBadContext.
QuantumContext *live(void *handle) {
    auto *context = static_cast<QuantumContext *>(handle);
    return context && context->signature == kQuantumSignature ? context : nullptr;
}

} // namespace

// Selector symbols 0 to 3 pick one of the four 64-symbol literal models (byte = symbol + 64 *
// selector); 4, 5 and 6 pick a match kind. The position models' sizes grow with windowBits.
void quantumInitModels(QuantumModels &models, int windowBits) {
    quantumModelInit(models.selector, 7);
    for (QuantumModel &literal : models.literal)
        quantumModelInit(literal, 64);
    quantumModelInit(models.length, kQuantumLengthSlots);
    quantumModelInit(models.position4, quantumPositionSlots4(windowBits));
    quantumModelInit(models.position5, quantumPositionSlots5(windowBits));
    quantumModelInit(models.position6, quantumPositionSlots6(windowBits));
}

int QuantumCreate(uint32_t *blockMax, const QuantumConfig *config, CabAllocFn alloc, CabFreeFn free,
                  uint32_t *inputBufferSize, void **handle, const DecompressorFiles *files) {
    if (!config || config->windowBits < kQuantumMinWindowBits ||
        config->windowBits > kQuantumMaxWindowBits)
        return decBadConfig;
    // A missing, zero or oversized blockMax becomes kCabBlockMax, and the input buffer size
    // reported back is that plus kQuantumInputMargin.
    uint32_t maximum = blockMax ? *blockMax : 0;
    if (maximum == 0 || maximum > kCabBlockMax) maximum = kCabBlockMax;
    if (blockMax) *blockMax = maximum;
    if (inputBufferSize) *inputBufferSize = maximum + kQuantumInputMargin;
    // With no handle the call is only a size query: sizes are reported and nothing is allocated.
    if (!handle) return decOk;

    *handle = nullptr;
    if (!alloc || !free) return decOutOfMemory;
    auto *context = static_cast<QuantumContext *>(alloc(sizeof(QuantumContext)));
    if (!context) return decOutOfMemory;
    // Zeroing starts outputCounter at 0 and leaves window null until it is allocated.
    std::memset(context, 0, sizeof *context);
    context->alloc = alloc;
    context->free = free;
    if (files) context->files = *files;
    context->blockMax = maximum;
    context->windowBits = config->windowBits;
    // For example, windowBits 15 gives a 32768-byte window and mask 0x7FFF.
    context->windowSize = 1u << config->windowBits;
    context->windowMask = context->windowSize - 1;
    context->spill.file = -1;

    context->window = static_cast<uint8_t *>(alloc(context->windowSize));
    if (context->window) {
        // A stream that reaches back before the folder's first byte reads
        // zeros rather than whatever the memory held.
        std::memset(context->window, 0, context->windowSize);
    } else if (!quantumSpillOpen(context->spill, context->windowSize, alloc, free,
                                 &context->files)) {
        // Reached when the window could not be allocated and paging it through the host's files
        // also failed.
        free(context);
        return decOutOfMemory;
    }
    quantumInitModels(context->models, context->windowBits);
    // The signature is set only once every step has succeeded, just before the handle is
    // published.
    context->signature = kQuantumSignature;
    *handle = context;
    return decOk;
}

int QuantumDecompress(void *handle, const uint8_t *input, uint32_t inputCount, uint8_t *output,
                      uint32_t *outputCount) {
    QuantumContext *context = live(handle);
    if (!context) return decBadContext;
    // A block may never exceed the blockMax fixed at create.
    if (!outputCount || *outputCount > context->blockMax) return decTooLarge;
    if (!input) inputCount = 0;
    if (!output && *outputCount) return decDataError;
    return quantumDecodeBlock(*context, input, inputCount, output, *outputCount) ? decOk
                                                                                 : decDataError;
}

int QuantumReset(void *handle) {
    QuantumContext *context = live(handle);
    if (!context) return decBadContext;
    // The window's bytes stay; only the position and the models restart.
    context->outputCounter = 0;
    // In spill mode the page table and write position restart too. In both modes the zeroed
    // counter makes the decoder reject matches that reach before the new start.
    if (!context->window) quantumSpillReset(context->spill);
    quantumInitModels(context->models, context->windowBits);
    return decOk;
}

int QuantumDestroy(void *handle) {
    QuantumContext *context = live(handle);
    if (!context) return decBadContext;
    if (context->window)
        context->free(context->window);
    else
        quantumSpillClose(context->spill, context->free);
    // Cleared before the memory is freed, so live no longer accepts this handle.
    context->signature = 0;
    context->free(context);
    return decOk;
}
