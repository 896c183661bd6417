// Placeholder until the Lzx decoder lands: every create fails cleanly with
// "bad configuration", which the reader reports as a decompressor failure.
// TODO: replace with the real decoder.
#include "decompressor.h"

int LzxCreate(uint32_t *, const LzxConfig *, CabAllocFn, CabFreeFn, uint32_t *, void **,
              const DecompressorFiles *) {
    return decBadConfig;
}
int LzxDecompress(void *, const uint8_t *, uint32_t, uint8_t *, uint32_t *) {
    return decBadContext;
}
int LzxReset(void *) {
    return decBadContext;
}
int LzxDestroy(void *) {
    return decBadContext;
}
