// Placeholder until the Quantum decoder lands: every create fails cleanly with
// "bad configuration", which the reader reports as a decompressor failure.
// TODO: replace with the real decoder.
#include "decompressor.h"

int QuantumCreate(uint32_t *, const QuantumConfig *, CabAllocFn, CabFreeFn, uint32_t *, void **,
                  const DecompressorFiles *) {
    return decBadConfig;
}
int QuantumDecompress(void *, const uint8_t *, uint32_t, uint8_t *, uint32_t *) {
    return decBadContext;
}
int QuantumReset(void *) {
    return decBadContext;
}
int QuantumDestroy(void *) {
    return decBadContext;
}
