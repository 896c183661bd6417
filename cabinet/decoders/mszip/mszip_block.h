// Decoding of one MSZIP data block: "CK" and a raw deflate stream whose output
// goes into the caller's buffer; the decoder keeps its own copy of the window.
#pragma once

#include "mszip_huffman.h"

#include <cstdint>

namespace mszip {

// Size of the window, read circularly: a block's output overwrites its start.
constexpr uint32_t kWindowSize = 32768;

// Everything a decoder keeps between blocks, plus the tables of the current
// dynamic block. All of it lives in one allocation made at create.
struct DecoderState {
    // Bytes at the start of the history that hold output of the current
    // folder (the most any block of the folder produced so far). Bytes
    // beyond them are left from an earlier folder or never written.
    uint32_t folderBytes;
    // The window as the previous blocks left it: each block's output copied
    // over its start, the bytes after it kept from earlier blocks.
    uint8_t history[kWindowSize];
    uint32_t litLen[kLitLenTableSize];
    uint32_t dist[kDistTableSize];
    uint32_t precode[kPrecodeTableSize];
    uint8_t lengths[kLitLenSymbols + kDistSymbols];
};

// Decodes one block of inputCount bytes into output, producing at most limit
// (<= kWindowSize) bytes: up to the end of the deflate block marked final or
// until limit bytes are out. On success *produced holds the byte count.
// Fails on any malformed data and never reads outside the input, nor reads or
// writes outside output[0, limit). Bytes of output past *produced (or, on
// failure, anywhere in output[0, limit)) may be overwritten.
bool decodeBlock(DecoderState &state, const uint8_t *input, uint32_t inputCount, uint8_t *output,
                 uint32_t limit, uint32_t *produced);

} // namespace mszip
