// Decoding of one MSZIP data block: "CK" and a raw deflate stream whose output
// goes into the caller's buffer, which also serves as the history window.
#pragma once

#include "mszip_huffman.h"

#include <cstdint>

namespace mszip {

// Size of the caller's output buffer, read circularly as the window.
constexpr uint32_t kWindowSize = 32768;

// Everything a decoder keeps between blocks, plus the tables of the current
// dynamic block. All of it lives in one allocation made at create.
struct DecoderState {
    // Bytes at the start of the output buffer that hold output of the
    // current folder (the most any block of the folder produced so far).
    // Bytes beyond them are left from an earlier folder or never written.
    uint32_t folderBytes;
    uint32_t litLen[kLitLenTableSize];
    uint32_t dist[kDistTableSize];
    uint32_t precode[kPrecodeTableSize];
    uint8_t lengths[kLitLenSymbols + kDistSymbols];
};

// Decodes one block of inputCount bytes into output, producing at most limit
// (<= kWindowSize) bytes: up to the end of the deflate block marked final or
// until limit bytes are out. On success *produced holds the byte count.
// Fails on any malformed data and never reads outside the input, nor reads or
// writes outside output[0, max(limit, folderBytes)).
bool decodeBlock(DecoderState &state, const uint8_t *input, uint32_t inputCount, uint8_t *output,
                 uint32_t limit, uint32_t *produced);

} // namespace mszip
