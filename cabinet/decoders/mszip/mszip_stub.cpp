// Placeholder until the Mszip decoder lands: every create fails cleanly with
// "bad configuration", which the reader reports as a decompressor failure.
// TODO: replace with the real decoder.
#include "decompressor.h"

int MszipCreate(uint32_t *, CabAllocFn, CabFreeFn, uint32_t *, void **) {
    return decBadConfig;
}
int MszipDecompress(void *, const uint8_t *, uint32_t, uint8_t *, uint32_t *) {
    return decBadContext;
}
int MszipReset(void *) {
    return decBadContext;
}
int MszipDestroy(void *) {
    return decBadContext;
}
