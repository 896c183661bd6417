// The uniform interface through which the cabinet reader decodes compressed
// folders. Each method (MSZIP, Quantum, LZX) implements create, decompress,
// reset and destroy over a context that begins with a four-byte signature.
//
// Order of calls made by the reader: a size query (create without a handle
// slot) to learn the compressed-buffer size, then create, then one decompress
// per data block of a folder, reset between folders of the same compression
// type, destroy when another type comes or the reader context is freed.
//
// The output buffer is the reader's 32768-byte uncompressed buffer; it is the
// same memory in every call and still holds the previous block's output when
// the next call begins (MSZIP uses it as its history window).
#pragma once

#include "cab_callbacks.h"

#include <cstdint>

// Result codes shared by every operation of every method.
enum DecompressResult : int {
    decOk = 0,          // success
    decOutOfMemory = 1, // an allocation failed
    decBadContext = 2,  // the handle is not a live context of this method
    decTooLarge = 3,    // input or output larger than the context allows
    decDataError = 4,   // the block cannot be decoded
    decBadConfig = 5,   // configuration out of range
};

// Signatures as 32-bit little-endian values of the bytes in memory.
constexpr uint32_t kMszipSignature = 0x4349444Du;   // "MDIC"
constexpr uint32_t kQuantumSignature = 0x43494451u; // "QDIC"
constexpr uint32_t kLzxSignature = 0x4349444Cu;     // "LDIC"

// The largest output of one data block and the reader's uncompressed buffer.
constexpr uint32_t kCabBlockMax = 32768;

// Compression methods (low four bits of a folder's compression type).
enum CabMethod : int {
    cabMethodStored = 0,
    cabMethodMszip = 1,
    cabMethodQuantum = 2,
    cabMethodLzx = 3,
    cabMethodNone = 15, // inside the reader: no decompressor selected
};

// Quantum configuration: window exponent (bits 8..12 of the compression type)
// and the processor type given to CabMakeContext (not used by the decoder).
struct QuantumConfig {
    int32_t windowBits;
    int32_t processorType;
};

// LZX configuration: window size in bytes, 1 << (bits 8..12 of the type).
struct LzxConfig {
    int32_t windowSize;
};

// An anonymous read-write scratch file for a window of windowSize bytes,
// gone when closed; a handle for the other file callbacks, or -1.
typedef int (*CabOpenScratchFn)(uint32_t windowSize);

// File services handed to Quantum and LZX (Quantum pages its window through a
// spill file when the window cannot be allocated). A host that has
// openScratch is asked through it; any other host is asked by the name "*"
// through open, with the window size as 32-bit little-endian number after
// the terminating zero.
struct DecompressorFiles {
    CabOpenFn open;
    CabReadFn read;
    CabWriteFn write;
    CabCloseFn close;
    CabSeekFn seek;
    CabOpenScratchFn openScratch; // may be null
};

// Create: blockMax is clamped (MSZIP, Quantum: 0 or above 32768 becomes
// 32768) and written back; *inputBufferSize receives the compressed-buffer
// size. With handle == nullptr the call is only a size query.
// Decompress: *outputCount is the most (MSZIP) or exact (Quantum, LZX)
// number of bytes the block yields; on success it holds the bytes produced.

int MszipCreate(uint32_t *blockMax, CabAllocFn alloc, CabFreeFn free, uint32_t *inputBufferSize,
                void **handle);
int MszipDecompress(void *handle, const uint8_t *input, uint32_t inputCount, uint8_t *output,
                    uint32_t *outputCount);
int MszipReset(void *handle);
int MszipDestroy(void *handle);

int QuantumCreate(uint32_t *blockMax, const QuantumConfig *config, CabAllocFn alloc, CabFreeFn free,
                  uint32_t *inputBufferSize, void **handle, const DecompressorFiles *files);
int QuantumDecompress(void *handle, const uint8_t *input, uint32_t inputCount, uint8_t *output,
                      uint32_t *outputCount);
int QuantumReset(void *handle);
int QuantumDestroy(void *handle);

int LzxCreate(uint32_t *blockMax, const LzxConfig *config, CabAllocFn alloc, CabFreeFn free,
              uint32_t *inputBufferSize, void **handle, const DecompressorFiles *files);
int LzxDecompress(void *handle, const uint8_t *input, uint32_t inputCount, uint8_t *output,
                  uint32_t *outputCount);
int LzxReset(void *handle);
int LzxDestroy(void *handle);
