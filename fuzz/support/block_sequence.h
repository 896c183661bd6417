// Feeds a decoder a sequence of data blocks taken from fuzz input, the way
// the cabinet reader does: each block as [output size u16][input size u16]
// followed by its bytes, the input in a buffer of exactly its size (so that a
// read past it is caught), the output always the same 32768-byte buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzhost {

struct DecoderOps {
    int (*decompress)(void *handle, const uint8_t *input, uint32_t inputCount, uint8_t *output,
                      uint32_t *outputCount);
    int (*reset)(void *handle);
};

// Runs blocks until the input ends; after a failed block the decoder is reset
// and the walk goes on when resetAfterError is set, else it stops. Input sizes
// are cut to inputBufferSize, as the reader never passes more.
void runBlocks(void *handle, uint32_t inputBufferSize, const DecoderOps &ops, bool resetAfterError,
               const uint8_t *data, size_t size);

} // namespace fuzzhost
